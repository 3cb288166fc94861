#pragma once

#include <string>
#include <string_view>

namespace tq::sdk::cli {

/// Lays out tab-separated text in columns, as the help output needs it.
///
/// Every tab ends a cell; the text after a line's last tab is not part of any column.
/// Consecutive lines that all have a cell in a column form a block, and every cell of
/// that column in the block is padded with spaces to the widest cell plus `padding`
/// (at least `min_width`). Widths count characters (UTF-8 code points), not bytes, so
/// an empty cell made by a leading tab becomes `padding` spaces.
std::string AlignTabs(std::string_view text, size_t min_width = 1, size_t padding = 2);

}  // namespace tq::sdk::cli
