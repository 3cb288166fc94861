/*
 * Checks when terminal colours are switched on, which codes each role writes and how the codes are
 * removed again. The switch is shared by the whole process and read by the colour functions on
 * each call, so tests that change it use a fixture that puts it back. Removal is compared with a
 * regular expression on random texts.
 */
#include "sdk/terminal/color.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <regex>

namespace tq::sdk::terminal {
namespace {

// Saves the process-wide switch before each test and restores it afterwards, so the order of the
// tests does not matter.
class ColorTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ColorsActive(); }
  void TearDown() override { SetColorsEnabled(saved_); }
  bool saved_ = false;
};

// Only the exact words "true" and "false" decide. Another spelling, an empty value or no value
// falls back to whether the output is a terminal, so "TRUE" without a terminal gives false.
TEST(ColorDecision, FollowsTheVariableThenTheTerminal) {
  struct Case {
    const char* value;
    bool terminal;
    bool want;
  } cases[] = {
      {"false", true, false}, {"true", false, true}, {nullptr, false, false}, {nullptr, true, true},
      {"TRUE", false, false}, {"False", true, true}, {"", true, true},        {"1", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorDecision(c.value, c.terminal), c.want)
        << (c.value ? c.value : "(unset)") << " terminal=" << c.terminal;
  }
}

TEST_F(ColorTest, InitColorSupportReadsTheVariableOnce) {
  setenv("CORVEL_COLOR", "true", 1);
  InitColorSupport();
  EXPECT_EQ(SuccessColor("OK"), "\x1b[1;32mOK\x1b[0m");
  // Changing the variable later has no effect.
  setenv("CORVEL_COLOR", "false", 1);
  EXPECT_TRUE(ColorsActive());
  // Only a new call reads the variable again, and then the text comes back without codes.
  InitColorSupport();
  EXPECT_EQ(SuccessColor("OK"), "OK");
  unsetenv("CORVEL_COLOR");
  InitColorSupport();
  // With the variable gone, the result depends on where the test's own output goes, so it is
  // compared with isatty instead of a fixed value.
  EXPECT_EQ(ColorsActive(), isatty(STDOUT_FILENO) == 1);
  EXPECT_EQ(TerminalSupportsColors(), isatty(STDOUT_FILENO) == 1);
}

TEST_F(ColorTest, RolesUseTheirBoldCodes) {
  SetColorsEnabled(true);
  EXPECT_EQ(HeaderColor("h"), "\x1b[1;39mh\x1b[0m");
  EXPECT_EQ(CommandColor("c"), "\x1b[1;33mc\x1b[0m");
  EXPECT_EQ(AdvisoryColor("a"), "\x1b[1;33ma\x1b[0m");
  EXPECT_EQ(FailureColor("f"), "\x1b[1;31mf\x1b[0m");
  EXPECT_EQ(SuccessColor("s"), "\x1b[1;32ms\x1b[0m");
  EXPECT_EQ(EntityNameColor("e"), "\x1b[1;36me\x1b[0m");
  EXPECT_EQ(PromptColor(">"), "\x1b[1;36m>\x1b[0m");
  EXPECT_EQ(TableContentHeaderColor("t"), "\x1b[1;36mt\x1b[0m");
  EXPECT_EQ(WarningColor("w"), "\x1b[1;35mw\x1b[0m");
  // Empty text still gets its codes while colours are on; with colours off, below, it stays empty.
  EXPECT_EQ(ColorizeBold("", 31), "\x1b[1;31m\x1b[0m");
  EXPECT_EQ(ColorizeBold("x", 7), "\x1b[1;7mx\x1b[0m");

  SetColorsEnabled(false);
  EXPECT_EQ(HeaderColor("h"), "h");
  EXPECT_EQ(ColorizeBold("", 31), "");
}

TEST_F(ColorTest, DecolorizeRemovesColourSequences) {
  SetColorsEnabled(true);
  EXPECT_EQ(Decolorize(HeaderColor("Name")), "Name");
  // Covers one number, no number before K, the bar as final character, and two numbers. Only the
  // letters between the sequences remain.
  EXPECT_EQ(Decolorize("a\x1b[31mb\x1b[Kc\x1b[|d\x1b[1;2me\x1b[12;34Kf"), "abcdef");
  // Not colour sequences: three digits, a dangling ";", other final characters.
  for (std::string kept : {"\x1b[123m", "\x1b[1;m", "\x1b[1;234m", "\x1b[1H", "\x1b", "\x1b["})
    EXPECT_EQ(Decolorize(kept), kept);
}

// The hand-written matcher must remove exactly what the documented pattern matches.
TEST(Decolorize, MatchesThePatternOnRandomTexts) {
  // Inside the square brackets the bar is an ordinary character, not an alternative, so ESC [ |
  // counts as a sequence too.
  const std::regex pattern("\x1B\\[([0-9]{1,2}(;[0-9]{1,2})?)?[m|K]");
  // Almost only characters that matter to the pattern, so random texts often contain complete
  // sequences and near misses. The x and H stand for characters that never belong to one.
  const char alphabet[] = {'\x1b', '[', '0', '1', '9', ';', 'm', '|', 'K', 'x', 'H'};
  // A fixed seed makes a failure repeatable.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<int> length(0, 16);
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    for (int i = length(rng); i > 0; --i) s += alphabet[pick(rng)];
    // Stops at the first difference and prints the text with its control characters escaped.
    ASSERT_EQ(Decolorize(s), std::regex_replace(s, pattern, "")) << testing::PrintToString(s);
  }
}

}  // namespace
}  // namespace tq::sdk::terminal
