#include "sdk/cli/tab_aligner.h"

#include <algorithm>
#include <vector>

namespace tq::sdk::cli {
namespace {

// A line's cells; the last one is the text after the last tab.
using Line = std::vector<std::string_view>;

size_t CharCount(std::string_view cell) {
  return std::count_if(cell.begin(), cell.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

struct Aligner {
  std::vector<Line> lines;
  size_t min_width;
  size_t padding;
  std::vector<size_t> widths;  // widths of the columns open at the current depth
  std::string out;

  void WriteLines(size_t line0, size_t line1) {
    for (size_t i = line0; i < line1; ++i) {
      const Line& line = lines[i];
      for (size_t j = 0; j < line.size(); ++j) {
        out.append(line[j]);
        if (j < widths.size()) out.append(widths[j] - CharCount(line[j]), ' ');
      }
      if (i + 1 < lines.size()) out += '\n';
    }
  }

  // Writes lines [line0, line1), every one of which has cells in all open columns;
  // opens the next column for each block of lines that has a cell there.
  void Format(size_t line0, size_t line1) {
    const size_t column = widths.size();
    for (size_t i = line0; i < line1; ++i) {
      if (column + 1 >= lines[i].size()) continue;
      WriteLines(line0, i);
      line0 = i;
      size_t width = min_width;
      for (; i < line1 && column + 1 < lines[i].size(); ++i)
        width = std::max(width, CharCount(lines[i][column]) + padding);
      widths.push_back(width);
      Format(line0, i);
      widths.pop_back();
      line0 = i;
    }
    WriteLines(line0, line1);
  }
};

}  // namespace

std::string AlignTabs(std::string_view text, size_t min_width, size_t padding) {
  Aligner aligner{{}, min_width, padding, {}, {}};
  Line line;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\t' && text[i] != '\n') continue;
    line.push_back(text.substr(start, i - start));
    start = i + 1;
    if (i == text.size() || text[i] == '\n') {
      aligner.lines.push_back(std::move(line));
      line.clear();
    }
  }
  aligner.out.reserve(text.size() * 2);
  aligner.Format(0, aligner.lines.size());
  return std::move(aligner.out);
}

}  // namespace tq::sdk::cli
