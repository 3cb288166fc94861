#include "sdk/cli/tab_aligner.h"

#include <gtest/gtest.h>

namespace tq::sdk::cli {
namespace {

TEST(AlignTabs, PadsEachColumnBlockToItsWidestCellPlusTwo) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"no tabs", "plain\ntext\n", "plain\ntext\n"},
      {"leading tabs become two spaces each", "\t\tx\n", "    x\n"},
      {"one column over two lines", "a\tone\nlonger\ttwo\n", "a       one\nlonger  two\n"},
      // A line without the column ends the block; the next block has its own width.
      {"blocks end at a line without the column", "a\tx\nbreak\nlonger\ty\n",
       "a  x\nbreak\nlonger  y\n"},
      // The text after the last tab belongs to no column, however long.
      {"last cell is not aligned", "a\tvery long tail\nbb\tc\n", "a   very long tail\nbb  c\n"},
      {"nested columns", "\ta\tx\n\tbbb\ty\n\tz\n", "  a    x\n  bbb  y\n  z\n"},
      {"no line end at the end", "a\tb", "a  b"},
      {"empty input", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AlignTabs(c.in), c.want) << c.name;
}

TEST(AlignTabs, CountsCharactersNotBytes) {
  // "é" and "‘" are two and three bytes but one character each.
  EXPECT_EQ(AlignTabs("é\tx\nab\ty\n"), "é   x\nab  y\n");
  EXPECT_EQ(AlignTabs("‘q’\tx\nq\ty\n"), "‘q’  x\nq    y\n");
}

TEST(AlignTabs, HonoursMinimumWidthAndPadding) {
  EXPECT_EQ(AlignTabs("a\tb\n", 6, 1), "a     b\n");
  EXPECT_EQ(AlignTabs("abc\tb\n", 1, 0), "abcb\n");
}

}  // namespace
}  // namespace tq::sdk::cli
