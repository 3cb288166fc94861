/*
 * Lays out text in aligned columns. Add makes the cells printable, splits cells with line feeds
 * into several one-line rows and records the widths of plain rows at once. Print measures the
 * remaining rows, widens the columns, builds the whole output in one string and then drops the
 * rows. The column widths in max_sizes_ outlive each Print, so columns can grow but never shrink
 * between calls.
 */
#include "sdk/terminal/table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sdk/terminal/color.h"
#include "sdk/terminal/neutralise.h"

namespace tq::sdk::terminal {
namespace {

bool IsContinuation(unsigned char c) {
  return c >= 0x80 && c <= 0xbf;
}

// Width of a text without colour sequences, decoding UTF-8 the strict way: overlong
// forms, surrogates and values above U+10FFFF are undecodable bytes.
size_t PlainWidth(std::string_view s) {
  size_t width = 0;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++width;
      ++i;
      continue;
    }
    // Bytes past the end read as 0, which is no continuation byte, so a character cut off by the
    // end of the text counts as undecodable bytes.
    unsigned char c1 = i + 1 < n ? s[i + 1] : 0;
    unsigned char c2 = i + 2 < n ? s[i + 2] : 0;
    unsigned char c3 = i + 3 < n ? s[i + 3] : 0;
    // Starts at 0xc2 because 0xc0 and 0xc1 could only begin overlong forms; those fall through to
    // the last branch.
    if (c >= 0xc2 && c <= 0xdf && IsContinuation(c1)) {
      ++width;
      i += 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      // The second byte has a narrower range after two lead bytes: 0xe0 needs at least 0xa0 to
      // rule out overlong forms, 0xed at most 0x9f to rule out surrogates. The bytes e4 b8 ad pass
      // and count two columns.
      unsigned char lo = c == 0xe0 ? 0xa0 : 0x80;
      unsigned char hi = c == 0xed ? 0x9f : 0xbf;
      if (c1 >= lo && c1 <= hi && IsContinuation(c2)) {
        width += 2;
        i += 3;
      } else {
        ++width;
        ++i;
      }
    } else if (c >= 0xf0 && c <= 0xf4) {
      unsigned char lo = c == 0xf0 ? 0x90 : 0x80;
      unsigned char hi = c == 0xf4 ? 0x8f : 0xbf;
      // One column either way; only the step differs. A bad lead byte is skipped alone, so the
      // bytes after it are examined afresh.
      ++width;
      i += (c1 >= lo && c1 <= hi && IsContinuation(c2) && IsContinuation(c3)) ? 4 : 1;
    } else {
      ++width;
      ++i;
    }
  }
  return width;
}

// Gives one line more than there are line feeds: "a\n" becomes "a" and "", and an empty cell one
// empty line.
std::vector<std::string> SplitLines(const std::string& cell) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = cell.find('\n', start);
    if (nl == std::string::npos) break;
    lines.emplace_back(cell, start, nl - start);
    start = nl + 1;
  }
  lines.emplace_back(cell, start);
  return lines;
}

// Printable ASCII and tabs: nothing to neutralise or split, one column per byte.
bool IsPlain(std::string_view text) {
  size_t i = 0;
  // Eight bytes at a time: none below 0x20 and none above 0x7e.
  constexpr uint64_t kOnes = ~uint64_t{0} / 255, kHigh = kOnes * 0x80;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t x;
    std::memcpy(&x, text.data() + i, 8);
    // Subtracting 0x20 sets a byte's top bit when it was smaller (0x1b gives 0xfb), and ~x leaves
    // out bytes that had it set before. A borrow can mark a neighbour wrongly, but only when a
    // smaller byte really exists, so the test against zero is exact.
    uint64_t below = (x - kOnes * 0x20) & ~x & kHigh;
    // Adding 1 turns 0x7f into 0x80 while 0x7e stays below; or-ing x catches the bytes from 0x80
    // up.
    uint64_t above = ((x + kOnes * (0x7f - 0x7e)) | x) & kHigh;
    // Not yet a refusal: a tab also trips the test, so the byte loop decides from here on.
    if ((below | above) != 0) break;
  }
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 ? c != '\t' : c > 0x7e) return false;
  }
  return true;
}

}  // namespace

size_t VisibleWidth(std::string_view text) {
  if (text.find('\x1b') == std::string_view::npos) return PlainWidth(text);
  return PlainWidth(Decolorize(text));
}

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers)
    : writer_(writer), headers_(std::move(headers)), max_sizes_(headers_.size(), 0) {}

void PrintableTable::Add(std::vector<std::string> cells) {
  if (cells.empty()) return;
  // Nearly every row is plain, and its widths are known without decoding.
  if (std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return IsPlain(c); })) {
    Line line;
    line.widths.reserve(cells.size());
    // Must run before the cells are moved into the line.
    for (const std::string& cell : cells) line.widths.push_back(cell.size());
    line.cells = std::move(cells);
    rows_.push_back(std::move(line));
    return;
  }
  // Neutralising comes before splitting and measuring because it changes a cell's length; line
  // feeds survive it, so the split below still finds them.
  for (std::string& cell : cells) {
    if (MayNeedNeutralising(cell)) cell = NeutraliseKeepingColours(cell);
  }
  bool multi_line = false;
  for (const auto& c : cells) {
    if (c.find('\n') != std::string::npos) {
      multi_line = true;
      break;
    }
  }
  // The widths stay empty here, which tells Print to measure the row.
  if (!multi_line) {
    if (cells.empty()) return;
    Line line;
    line.cells = std::move(cells);
    rows_.push_back(std::move(line));
    return;
  }
  std::vector<std::vector<std::string>> split;
  split.reserve(cells.size());
  size_t height = 0;
  for (const auto& c : cells) {
    split.push_back(SplitLines(c));
    height = std::max(height, split.back().size());
  }
  // Shorter cells are filled up with empty ones: "a\nb" beside "c" gives the rows "a", "c" and
  // "b", "".
  for (size_t i = 0; i < height; ++i) {
    Line line;
    line.cells.reserve(split.size());
    for (auto& lines : split) line.cells.push_back(i < lines.size() ? std::move(lines[i]) : "");
    rows_.push_back(std::move(line));
  }
}

void PrintableTable::AppendLine(std::string* out, const std::vector<std::string>& cells,
                                const std::vector<size_t>& widths, bool header) const {
  // `widths` must match `cells` in length. Padding follows the coloured text and is based on
  // visible width, so colour codes do not shift the columns. The last header column gets no
  // padding, only the three blanks.
  const size_t columns = headers_.size();
  for (size_t k = 0; k < cells.size(); ++k) {
    if (header)
      AppendColorizedBold(out, cells[k], kColorDefault);
    else if (k == 0)
      AppendColorizedBold(out, cells[k], kColorCyan);
    else
      out->append(cells[k]);
    // Cells beyond the headers have no column width and stay unpadded.
    if (k + 1 < columns && widths[k] < max_sizes_[k]) out->append(max_sizes_[k] - widths[k], ' ');
    out->append("   ");
  }
  *out += '\n';
}

void PrintableTable::Print() {
  std::vector<size_t> header_widths(headers_.size());
  for (size_t k = 0; k < headers_.size(); ++k) {
    header_widths[k] = VisibleWidth(headers_[k]);
    if (header_widths[k] > max_sizes_[k]) max_sizes_[k] = header_widths[k];
  }
  size_t bytes = 0;
  // All rows are measured before anything is written, since even the header is padded to the
  // widest cell.
  for (auto& row : rows_) {
    const bool measured = row.widths.size() == row.cells.size();
    row.widths.resize(row.cells.size());
    for (size_t k = 0; k < row.cells.size(); ++k) {
      if (!measured) row.widths[k] = VisibleWidth(row.cells[k]);
      bytes += row.cells[k].size();
      if (k < max_sizes_.size() && row.widths[k] > max_sizes_[k]) max_sizes_[k] = row.widths[k];
    }
  }

  size_t line_width = 0;
  for (size_t w : max_sizes_) line_width += w + 3;
  std::string out;
  // An estimate to avoid regrowth, not a limit.
  out.reserve(bytes + (rows_.size() + 1) * (line_width + 16));
  if (!header_printed_) {
    AppendLine(&out, headers_, header_widths, true);
    header_printed_ = true;
  }
  for (const auto& row : rows_) AppendLine(&out, row.cells, row.widths, false);
  // max_sizes_ is kept: after a column of width 5, later rows with 3 are still padded to 5.
  rows_.clear();

  writer_.write(out.data(), static_cast<std::streamsize>(out.size()));
  writer_.flush();
}

}  // namespace tq::sdk::terminal
