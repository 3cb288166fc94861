#include "sdk/terminal/console_colors.h"

#include <gtest/gtest.h>

#include <string>

namespace tq::sdk::terminal {
namespace {

TEST(ConsoleAttributes, ColourSequencesBecomeConsoleColours) {
  // The low four bits are the foreground and the high four the background, so 0x17 is white on
  // blue. A colour replaces only the foreground: "1;31" on 0x17 keeps 0x10 and adds bright red. A
  // reset returns to the plain value, not the current one.
  constexpr uint16_t kWhiteOnBlack = 0x07, kWhiteOnBlue = 0x17;
  const struct {
    std::string parameters;
    uint16_t current, plain, expected;
  } cases[] = {
      {"1;32", kWhiteOnBlack, kWhiteOnBlack, kConsoleBright | kConsoleGreen},
      {"1;31", kWhiteOnBlue, kWhiteOnBlue, 0x10 | kConsoleBright | kConsoleRed},  // background kept
      {"1;36", kWhiteOnBlack, kWhiteOnBlack, kConsoleBright | kConsoleGreen | kConsoleBlue},
      {"1;33", kWhiteOnBlack, kWhiteOnBlack, kConsoleBright | kConsoleRed | kConsoleGreen},
      {"1;39", kWhiteOnBlack, kWhiteOnBlack, kConsoleBright | kWhiteOnBlack},
      {"91", kWhiteOnBlack, kWhiteOnBlack, kConsoleBright | kConsoleRed},
      {"0", kConsoleBright | kConsoleGreen, kWhiteOnBlue, kWhiteOnBlue},
      {"", kConsoleBright | kConsoleGreen, kWhiteOnBlack, kWhiteOnBlack},  // ESC [ m resets
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConsoleAttributes(c.parameters, c.current, c.plain), c.expected) << c.parameters;
}

TEST(UnfinishedTail, HoldsBackOnlyACutCharacterOrSequence) {
  const struct {
    std::string text;
    size_t held;
  } cases[] = {
      {"plain\n", 0},      {"caf\xc3", 1},      {"\xe6\x97", 2},
      {"\xe6\x97\xa5", 0}, {"\xf0\x9f\x98", 3}, {"ok \x1b[1;3", 5},
      {"ok \x1b[0m", 0},   {"\x80\x80", 0},  // no lead byte to wait for
      {"\r\x1b[K", 0},     {"ok \x1b[", 2},     {"ok \x1b", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(UnfinishedTail(c.text), c.held) << c.text;
}

}  // namespace
}  // namespace tq::sdk::terminal
