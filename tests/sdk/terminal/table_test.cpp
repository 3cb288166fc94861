#include "sdk/terminal/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/terminal/color.h"

namespace tq::sdk::terminal {
namespace {

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The switch belongs to the whole process, so the earlier state is kept for TearDown to
    // restore.
    saved_ = ColorsActive();
    SetColorsEnabled(false);
  }
  void TearDown() override { SetColorsEnabled(saved_); }
  bool saved_ = false;
  std::ostringstream out_;
};

// A three-byte character counts as two columns, a valid character of another length as one, and a
// byte that cannot be decoded as one. "\x1b[123m" does not match a colour sequence, so its six
// characters all count.
TEST(VisibleWidth, CountsThreeByteCharactersTwice) {
  struct Case {
    std::string text;
    size_t want;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\u4e2d\u6587", 4},              // two CJK ideographs
      {"\u20ac", 2},                    // euro sign
      {"\u00e9t\u00e9", 3},             // two-byte characters
      {"\U0001F600\U0001F601", 2},      // outside the Basic Multilingual Plane
      {"\xff\xfe", 2},                  // undecodable bytes
      {"\xe4\xb8", 2},                  // a cut three-byte character
      {"\xed\xa0\x80", 3},              // an encoded surrogate is three bad bytes
      {"\xe0\x80\x80", 3},              // overlong form
      {"\x1b[1;36m\u4e2d\x1b[0mx", 3},  // colour sequences count nothing
      {"\x1b[123m", 6},                 // not a colour sequence: ESC counts too
  };
  // The text is printed in escaped form on failure, since some cases hold raw control or invalid
  // bytes.
  for (const auto& c : cases)
    EXPECT_EQ(VisibleWidth(c.text), c.want) << testing::PrintToString(c.text);
}

TEST_F(TableTest, HeaderAloneWhenThereAreNoRows) {
  PrintableTable t(out_, {"Name", "ID"});
  t.Print();
  EXPECT_EQ(out_.str(), "Name   ID   \n");
}

TEST_F(TableTest, PadsAllButTheLastColumn) {
  PrintableTable t(out_, {"ID", "Description"});
  t.Add({"a", "short"});
  t.Add({"bb", "a much longer description"});
  // A row may have fewer cells than the header. The single "c" is still padded to the width of
  // "bb", giving one space plus the gap of three.
  t.Add({"c"});
  t.Print();
  EXPECT_EQ(out_.str(),
            "ID   Description   \n"
            "a    short   \n"
            "bb   a much longer description   \n"
            "c    \n");
}

TEST_F(TableTest, MultiLineCellsMakeTallRows) {
  PrintableTable t(out_, {"Name", "Value", "Note"});
  t.Add({"n1", "first\nsecond", "x"});
  // The trailing break makes a second, empty line, so this row is two lines tall. That line is all
  // spaces: 4+3 for Name, 6+3 for Value and the bare gap of 3 for Note, 19 in total.
  t.Add({"n2\n", "v", "y"});
  t.Add({});  // no cells: nothing
  t.Print();
  EXPECT_EQ(out_.str(),
            "Name   Value    Note   \n"
            "n1     first    x   \n"
            "       second      \n"
            "n2     v        y   \n"
            "                   \n");
}

TEST_F(TableTest, AlignsWideAndColouredCellsByVisibleWidth) {
  PrintableTable t(out_, {"Name", "Zone"});
  t.Add({"\u4e2d\u6587\u540d", "z1"});  // six columns wide
  t.Add({"ab", "z2"});
  t.Add({"\U0001F600\U0001F600", "z3"});  // two columns
  t.Add({"\x1b[1;36mred\x1b[0m", "z4"});  // a caller's colour
  // The first column is six wide, from three ideographs of two columns each. "ab" and the two
  // emoji therefore get 4+3 spaces, and the coloured "red" gets 3+3 because its escape sequences
  // have no width.
  t.Print();
  EXPECT_EQ(out_.str(),
            "Name     Zone   \n"
            "\u4e2d\u6587\u540d   z1   \n"
            "ab       z2   \n"
            "\U0001F600\U0001F600       z3   \n"
            "\x1b[1;36mred\x1b[0m      z4   \n");
}

TEST_F(TableTest, ColoursHeaderAndFirstCells) {
  SetColorsEnabled(true);
  PrintableTable t(out_, {"ID", "State"});
  t.Add({"a", "ok\nnow"});
  t.Print();
  // Padding comes after the reset, so spaces stay uncoloured. The first cell's missing second line
  // still gets its colour pair around nothing.
  const std::string h = "\x1b[1;39m", c = "\x1b[1;36m", r = "\x1b[0m";
  EXPECT_EQ(out_.str(), h + "ID" + r + "   " + h + "State" + r + "   \n" +  //
                            c + "a" + r + "    ok   \n" +                   //
                            c + r + "     now   \n");
}

TEST_F(TableTest, SecondPrintWritesOnlyNewRowsWithGrownWidths) {
  PrintableTable t(out_, {"A", "B"});
  t.Add({"x", "1"});
  t.Print();
  t.Add({"longer", "2"});
  // The header is not repeated and printed lines are not redone: only the new row uses the width 6
  // set by "longer".
  t.Print();
  t.Add({"y", "3"});  // widths never shrink
  t.Print();
  EXPECT_EQ(out_.str(),
            "A   B   \n"
            "x   1   \n"
            "longer   2   \n"
            "y        3   \n");
}

TEST_F(TableTest, SurplusCellsStayUnpadded) {
  PrintableTable t(out_, {"A"});
  // With one header, the first cell already stands in the last column. It is not padded to the
  // width of "xx", and the extra cells get only the gap.
  t.Add({"x", "yyyy", "z"});
  t.Add({"xx", "y", "z"});
  t.Print();
  EXPECT_EQ(out_.str(),
            "A   \n"
            "x   yyyy   z   \n"
            "xx   y   z   \n");
}

TEST_F(TableTest, PrintsManyRows) {
  PrintableTable t(out_, {"ID", "Name", "State"});
  for (int i = 0; i < 10000; ++i)
    t.Add({"id" + std::to_string(i), "\u96c6\u7fa4-" + std::to_string(i), "normal"});
  t.Print();
  std::string s = out_.str();
  // One line for each of the 10000 rows and one for the header.
  EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 10001);
  // The first column is as wide as "id9999", six, so "id0" is followed by 3+3 spaces. The
  // ideographs in the second column count double.
  EXPECT_NE(s.find("\nid9999   \u96c6\u7fa4-9999   normal   \n"), std::string::npos);
  EXPECT_NE(s.find("\nid0      \u96c6\u7fa4-0      normal   \n"), std::string::npos);
}

// A listing given row by row prints exactly what adding each row would, whatever the rows
// hold, and after the rows added before it; more than one 64 KiB part too.
TEST_F(TableTest, RowsGivenTwiceMatchRowsAdded) {
  const std::vector<std::vector<std::string>> rows = {
      {"plain", "a\tb", ""},
      {"\u4e2d\u6587", "wide", "z"},
      {"two\nlines", "x", "y"},
      {"\x1b[1;36mred\x1b[0m", "coloured", "c"},
      {"bell\a", "control", "-"},
      {"ctl\001abcd", "tab\there", "x"},  // eight bytes each
      {"last", "cell", "a much longer cell than the others"},
  };
  std::vector<std::vector<std::string>> many;
  for (int i = 0; i < 3000; ++i) many.push_back(rows[i % rows.size()]);
  const std::vector<std::vector<std::string>>* listings[] = {&rows, &many};
  for (bool colours : {false, true}) {
    SetColorsEnabled(colours);
    for (const auto* listing : listings) {
      std::ostringstream added_out, given_out;
      PrintableTable added(added_out, {"Name", "Value", "Note"});
      PrintableTable given(given_out, {"Name", "Value", "Note"});
      added.Add({"before", "it", "all"});
      given.Add({"before", "it", "all"});
      for (const auto& row : *listing) added.Add({row[0], row[1], row[2]});
      added.Print();
      size_t asked = 0;
      given.PrintRows(listing->size(), [&](size_t i, std::span<std::string_view> cells) {
        ++asked;
        for (size_t k = 0; k < cells.size(); ++k) cells[k] = (*listing)[i][k];
      });
      EXPECT_EQ(given_out.str(), added_out.str()) << colours << " " << listing->size();
      EXPECT_EQ(given_out.str().find_first_of("\a\x01"), std::string::npos);
      EXPECT_NE(given_out.str().find("tab\there"), std::string::npos);
      EXPECT_LE(asked, 2 * listing->size());
    }
  }
}

}  // namespace
}  // namespace tq::sdk::terminal
