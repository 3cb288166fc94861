#include "sdk/terminal/table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether none of the eight bytes of `x` is below 0x20 or above 0x7e; a false "no" is
// possible after a true one in a lower byte, never a false "yes".
bool PlainWord(uint64_t x) {
  constexpr uint64_t kOnes = ~uint64_t{0} / 255, kHigh = kOnes * 0x80;
  const uint64_t below = (x - kOnes * 0x20) & ~x & kHigh;
  const uint64_t above = ((x + kOnes * (0x7f - 0x7e)) | x) & kHigh;
  return (below | above) == 0;
}

// Printable ASCII and tabs: nothing to neutralise or split, one column per byte.
bool IsPlain(std::string_view text) {
  const char* s = text.data();
  const size_t n = text.size();
  // Most cells are short: two overlapping loads settle them (tabs are left to the loops).
  if (n >= 8 && n <= 16) {
    uint64_t head, tail;
    std::memcpy(&head, s, 8);
    std::memcpy(&tail, s + n - 8, 8);
    if (PlainWord(head) && PlainWord(tail)) return true;
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    std::memcpy(&head, s, 4);
    std::memcpy(&tail, s + n - 4, 4);
    if (PlainWord(head | uint64_t{tail} << 32)) return true;
  }
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: none below 0x20 (tabs are looked at one by one) and none above
  // 0x7e, which as signed bytes are those above 0x1f and below 0x7f.
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i inside = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1f)),
                                         _mm_cmplt_epi8(v, _mm_set1_epi8(0x7f)));
    if (_mm_movemask_epi8(inside) != 0xFFFF) break;
  }
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, s + i, 8);
    if (!PlainWord(x)) break;
  }
  for (; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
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

void PrintableTable::Add(std::initializer_list<std::string_view> cells) {
  AddCells(std::span<const std::string_view>(cells.begin(), cells.size()));
}

void PrintableTable::AddCells(std::span<const std::string_view> cells) {
  if (cells.empty()) return;
  // Nearly every row is plain, and its widths are known without decoding: the row is
  // copied, then its text looked at in one go.
  size_t size = 0;
  for (std::string_view cell : cells) size += cell.size();
  const size_t start = text_.size();
  MakeRoom(cells.size(), size);
  text_.resize(start + size);
  size_t at = start;
  for (std::string_view cell : cells) {
    if (!cell.empty()) std::memcpy(text_.data() + at, cell.data(), cell.size());
    at += cell.size();
  }
  if (IsPlain(std::string_view(text_).substr(start))) {
    rows_.push_back({cells_.size(), cells.size()});
    at = start;
    for (std::string_view cell : cells) {
      const auto size32 = static_cast<uint32_t>(cell.size());
      cells_.push_back({static_cast<uint32_t>(at), size32, size32});
      at += cell.size();
    }
    return;
  }
  text_.resize(start);
  std::vector<std::string> texts(cells.begin(), cells.end());
  for (std::string& cell : texts) {
    if (MayNeedNeutralising(cell)) cell = NeutraliseKeepingColours(cell);
  }
  bool multi_line = false;
  for (const auto& c : texts) {
    if (c.find('\n') != std::string::npos) {
      multi_line = true;
      break;
    }
  }
  if (!multi_line) return AddLine(texts);
  std::vector<std::vector<std::string>> split;
  split.reserve(texts.size());
  size_t height = 0;
  for (const auto& c : texts) {
    split.push_back(SplitLines(c));
    height = std::max(height, split.back().size());
  }
  for (size_t i = 0; i < height; ++i) {
    std::vector<std::string> line;
    line.reserve(split.size());
    for (auto& lines : split) line.push_back(i < lines.size() ? std::move(lines[i]) : "");
    AddLine(line);
  }
}

void PrintableTable::MakeRoom(size_t cells, size_t bytes) {
  // Long listings grow fourfold, which moves what was added a third as often as doubling.
  auto grow = [](auto& buffer, size_t more) {
    if (buffer.size() + more > buffer.capacity()) {
      buffer.reserve(std::max(4 * buffer.capacity(), buffer.size() + more));
    }
  };
  grow(rows_, 1);
  grow(cells_, cells);
  grow(text_, bytes);
}

void PrintableTable::AddLine(const std::vector<std::string>& cells) {
  rows_.push_back({cells_.size(), cells.size()});
  for (const std::string& cell : cells) {
    cells_.push_back(
        {static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(cell.size()), kUnmeasured});
    text_.append(cell);
  }
}

void PrintableTable::AppendHeader(std::string* out, const std::vector<size_t>& widths) const {
  for (size_t k = 0; k < headers_.size(); ++k) {
    AppendColorizedBold(out, headers_[k], kColorDefault);
    if (k + 1 < headers_.size() && widths[k] < max_sizes_[k]) {
      out->append(max_sizes_[k] - widths[k], ' ');
    }
    out->append("   ");
  }
  *out += '\n';
}

void PrintableTable::AppendRow(std::string* out, const Line& row, size_t line_width) const {
  std::vector<std::string_view> texts(row.count);
  std::vector<uint32_t> widths(row.count);
  for (size_t k = 0; k < row.count; ++k) {
    const Cell& cell = cells_[row.first + k];
    texts[k] = std::string_view(text_).substr(cell.at, cell.size);
    widths[k] = cell.width;
  }
  AppendCells(out, texts, widths.data(), line_width);
}

void PrintableTable::AppendCells(std::string* out, std::span<const std::string_view> texts,
                                 const uint32_t* widths, size_t line_width) const {
  const size_t* max_sizes = max_sizes_.data();
  // Cells beyond the headers have no column width and stay unpadded.
  const size_t columns = max_sizes_.size();
  const size_t padded = columns == 0 ? 0 : std::min(texts.size(), columns - 1);
  // The first cell is coloured; the rest of the line is laid out in room made once, as
  // wide as the widest line or as long as the row's text with its blanks.
  AppendColorizedBold(out, texts[0], kColorCyan);
  size_t room = line_width + 3 * texts.size() + 1;
  for (std::string_view text : texts) room += text.size();
  const size_t start = out->size();
  out->resize(start + room);
  char* to = out->data() + start;
  for (size_t k = 0; k < texts.size(); ++k) {
    if (k > 0 && !texts[k].empty()) {
      std::memcpy(to, texts[k].data(), texts[k].size());
      to += texts[k].size();
    }
    // Without widths, a cell is as wide as it is long (plain text).
    const size_t width = widths == nullptr ? texts[k].size() : widths[k];
    size_t blanks = 3;
    if (k < padded && width < max_sizes[k]) blanks += max_sizes[k] - width;
    std::memset(to, ' ', blanks);
    to += blanks;
  }
  *to++ = '\n';
  out->resize(static_cast<size_t>(to - out->data()));
}

void PrintableTable::Print() {
  PrintRows(0, nullptr);
}

void PrintableTable::PrintRows(size_t count, const RowCells& row) {
  if (headers_.empty()) count = 0;
  // Plain rows are only measured here and asked for again below. A row that is not plain
  // is kept as Add keeps it: `kept` holds its number and its first line in rows_, and
  // ends with `count` and the end of rows_.
  const size_t added = rows_.size();
  std::vector<std::string_view> cells(headers_.size());
  std::vector<std::pair<size_t, size_t>> kept;
  for (size_t i = 0; i < count; ++i) {
    row(i, cells);
    bool plain = true;
    for (std::string_view cell : cells) plain = plain && IsPlain(cell);
    if (!plain) {
      kept.emplace_back(i, rows_.size());
      AddCells(cells);
      continue;
    }
    for (size_t k = 0; k < cells.size(); ++k) {
      if (cells[k].size() > max_sizes_[k]) max_sizes_[k] = cells[k].size();
    }
  }
  kept.emplace_back(count, rows_.size());

  std::vector<size_t> header_widths(headers_.size());
  for (size_t k = 0; k < headers_.size(); ++k) {
    header_widths[k] = VisibleWidth(headers_[k]);
    if (header_widths[k] > max_sizes_[k]) max_sizes_[k] = header_widths[k];
  }
  for (const Line& line : rows_) {
    for (size_t k = 0; k < line.count; ++k) {
      Cell& cell = cells_[line.first + k];
      if (cell.width == kUnmeasured) {
        cell.width =
            static_cast<uint32_t>(VisibleWidth(std::string_view(text_).substr(cell.at, cell.size)));
      }
      if (k < max_sizes_.size() && cell.width > max_sizes_[k]) max_sizes_[k] = cell.width;
    }
  }

  size_t line_width = 0;
  for (size_t w : max_sizes_) line_width += w + 3;
  // Written a part of some tens of kilobytes at a time: a long table is never held twice.
  constexpr size_t kPart = 1 << 16;
  std::string out;
  out.reserve(kPart + 4 * line_width + 256);
  auto written = [this, &out](bool all) {
    if (!all && out.size() < kPart) return;
    writer_.write(out.data(), static_cast<std::streamsize>(out.size()));
    out.clear();
  };
  if (!header_printed_) {
    AppendHeader(&out, header_widths);
    header_printed_ = true;
  }
  auto append_lines = [&](size_t from, size_t to) {
    for (size_t l = from; l < to; ++l) {
      AppendRow(&out, rows_[l], line_width);
      written(false);
    }
  };
  append_lines(0, added);
  size_t next = 0;  // in kept
  for (size_t i = 0; i < count; ++i) {
    if (kept[next].first == i) {
      append_lines(kept[next].second, kept[next + 1].second);
      ++next;
      continue;
    }
    row(i, cells);
    AppendCells(&out, cells, nullptr, line_width);
    written(false);
  }
  rows_.clear();
  cells_.clear();
  text_.clear();

  written(true);
  writer_.flush();
}

}  // namespace tq::sdk::terminal
