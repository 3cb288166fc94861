#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tq::sdk::terminal {

/// An aligned text table.
class Table {
 public:
  virtual ~Table() = default;
  /// Adds one row; a cell holding line feeds makes the row as many lines tall.
  virtual void Add(std::vector<std::string> cells) = 0;
  /// Writes the header line (first call only) and the rows added since the last call.
  virtual void Print() = 0;
};

/// The table of the terminal UI: columns padded to the widest visible width seen so far,
/// three blanks after every cell, the header in the header colour and each row's first
/// cell in the table-content-header colour.
class PrintableTable : public Table {
 public:
  PrintableTable(std::ostream& writer, std::vector<std::string> headers);
  void Add(std::vector<std::string> cells) override;
  void Print() override;

 private:
  struct Line {
    std::vector<std::string> cells;
    std::vector<size_t> widths;
  };

  void AppendLine(std::string* out, const std::vector<std::string>& cells,
                  const std::vector<size_t>& widths, bool header) const;

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool header_printed_ = false;
  std::vector<size_t> max_sizes_;
  std::vector<Line> rows_;
};

/// The number of columns `text` takes on a terminal: colour sequences count nothing, a
/// character of three UTF-8 bytes (U+0800 to U+FFFF) counts two, every other character
/// and every undecodable byte one.
size_t VisibleWidth(std::string_view text);

}  // namespace tq::sdk::terminal
