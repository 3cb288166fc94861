#include "sdk/terminal/neutralise.h"

#include <gtest/gtest.h>

namespace tq::sdk::terminal {
namespace {

TEST(Neutralise, MakesEveryTerminalControlVisibleAndKeepsTheRest) {
  struct Case {
    std::string given;
    std::string shown;
  } cases[] = {
      {"us-south", "us-south"},
      {"tab\tand\nline", "tab\tand\nline"},
      {"\x1b[2J\x1b]0;title\x07", "^[[2J^[]0;title^G"},
      {"over\rwrite", "over^Mwrite"},
      {std::string("nul\0!", 5), "nul^@!"},
      {"del\x7f", "del^?"},
      {"csi\xc2\x9b"
       "31m",
       "csi\\x9b31m"},  // U+009B in UTF-8
      {"stray\x9b"
       "31m",
       "stray\\x9b31m"},  // a lone 8-bit control byte
      {"\xc2\xa0\xe2\x82\xac\xe6\x9d\xb1", "\xc2\xa0\xe2\x82\xac\xe6\x9d\xb1"},  // NBSP, euro, CJK
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"\xff\xc3", "\xff\xc3"},  // invalid, but not a control
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Neutralise(c.given), c.shown) << c.given;
}

}  // namespace
}  // namespace tq::sdk::terminal
