/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, first with valid text that
 * must survive the round trip and then with broken input. Nothing is rejected: what cannot be
 * decoded becomes U+FFFD.
 */
#include "sdk/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tq::sdk {
namespace {

TEST(WideTextTest, UTF8AndUTF16RoundTrip) {
  struct Case {
    std::string utf8;
    // Each wchar_t holds one UTF-16 unit, whatever its size on the platform. U+1F600 is therefore
    // the pair 0xD83D, 0xDE00.
    std::wstring utf16;
  };
  const Case cases[] = {
      {"", L""},
      {"https://h/v1/clusters?x=1", L"https://h/v1/clusters?x=1"},
      {"C:\\Users\\J\xC3\xBCrgen",
       {L'C', L':', L'\\', L'U', L's', L'e', L'r', L's', L'\\', L'J', wchar_t(0xFC), L'r', L'g',
        L'e', L'n'}},
      {"\xE2\x82\xAC", {wchar_t(0x20AC)}},
      {"\xF0\x9F\x98\x80!", {wchar_t(0xD83D), wchar_t(0xDE00), L'!'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Widen(c.utf8), c.utf16);
    EXPECT_EQ(Narrow(c.utf16), c.utf8);
  }
}

TEST(WideTextTest, InvalidInputBecomesTheReplacementCharacter) {
  const wchar_t r = wchar_t(0xFFFD);
  struct Case {
    std::string utf8;
    std::wstring utf16;
  };
  // Each bad byte gives one replacement, not one for the whole sequence: the four bytes beyond
  // U+10FFFF give four.
  const Case cases[] = {
      {"a\xFF"
       "b",
       {L'a', r, L'b'}},
      {"\xC0\xAF", {r, r}},                // overlong "/"
      {"\xED\xA0\x80", {r, r, r}},         // an encoded surrogate
      {"\xE2\x82", {r, r}},                // cut off
      {"\xF4\x90\x80\x80", {r, r, r, r}},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Widen(c.utf8), c.utf16);
  }
  // A surrogate without its partner, at the end or at the start, becomes the three bytes of
  // U+FFFD.
  EXPECT_EQ(Narrow(std::wstring{L'a', wchar_t(0xD800)}), "a\xEF\xBF\xBD");
  EXPECT_EQ(Narrow(std::wstring{wchar_t(0xDC00), L'b'}),
            "\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace tq::sdk
