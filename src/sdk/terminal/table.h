#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq::sdk::terminal {

/// An aligned text table.
class Table {
 public:
  virtual ~Table() = default;
  /// Adds one row; a cell holding line feeds makes the row as many lines tall. The cells
  /// are copied.
  virtual void Add(std::initializer_list<std::string_view> cells) = 0;
  /// Writes the header line (first call only) and the rows added since the last call.
  virtual void Print() = 0;

  /// Fills the cells of row `i`, one per header; they must stay valid until the next call.
  using RowCells = std::function<void(size_t i, std::span<std::string_view> cells)>;
  /// Prints as `Print` does the rows added so far, then `count` rows that `row` gives. A
  /// long listing is not copied: `row` is asked for each row once to measure it and once
  /// more to print it, so it must give the same cells both times.
  virtual void PrintRows(size_t count, const RowCells& row) = 0;
};

/// The table of the terminal UI: columns padded to the widest visible width seen so far,
/// three blanks after every cell, the header in the header colour and each row's first
/// cell in the table-content-header colour.
class PrintableTable : public Table {
 public:
  PrintableTable(std::ostream& writer, std::vector<std::string> headers);
  void Add(std::initializer_list<std::string_view> cells) override;
  void Print() override;
  void PrintRows(size_t count, const RowCells& row) override;

 private:
  // The cells of all rows are kept one after another in `text_`, so that a row costs no
  // allocation of its own. A table's text comes from answers of at most some hundreds of
  // megabytes, so 32 bits place it.
  struct Cell {
    uint32_t at;     // in text_
    uint32_t size;   // bytes
    uint32_t width;  // columns; kUnmeasured until Print measures it
  };
  struct Line {
    size_t first;  // in cells_
    size_t count;
  };
  static constexpr uint32_t kUnmeasured = ~uint32_t{0};

  void AddCells(std::span<const std::string_view> cells);
  void MakeRoom(size_t cells, size_t bytes);
  void AddLine(const std::vector<std::string>& cells);
  void AppendHeader(std::string* out, const std::vector<size_t>& widths) const;
  void AppendRow(std::string* out, const Line& row, size_t line_width) const;
  void AppendCells(std::string* out, std::span<const std::string_view> texts,
                   const uint32_t* widths, size_t line_width) const;

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool header_printed_ = false;
  std::vector<size_t> max_sizes_;
  std::string text_;
  std::vector<Cell> cells_;
  std::vector<Line> rows_;
};

/// The number of columns `text` takes on a terminal: colour sequences count nothing, a
/// character of three UTF-8 bytes (U+0800 to U+FFFF) counts two, every other character
/// and every undecodable byte one.
size_t VisibleWidth(std::string_view text);

}  // namespace tq::sdk::terminal
