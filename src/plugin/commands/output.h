// Output helpers: table cells, JSON output and relative dates.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

/// A table cell that is never blank: "-" for the empty text, else the text with
/// surrounding spaces and then leading tabs removed.
std::string GetDisplayParameter(std::string_view value);

/// One line of a record's details: the label in the entity-name colour, the separator and
/// the value as a cell that is never blank.
struct DetailLine {
  const char* label;
  const char* separator;
  std::string value;
};

/// Says every line of `lines`.
void SayDetails(sdk::terminal::UI& ui, std::initializer_list<DetailLine> lines);

/// A version as the details show it: `version`, or with a newer `latest` "<version>* (<latest>
/// latest)", the latest in the advisory colour.
std::string ShownVersion(const std::string& version, const std::string& latest);

/// `GetDisplayParameter` as a view of `value` (or of "-"), for a cell used at once.
inline std::string_view DisplayText(std::string_view value) {
  if (value.empty()) return "-";
  if (value.front() != ' ' && value.front() != '\t' && value.back() != ' ') return value;
  size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  std::string_view trimmed = value.substr(first, value.find_last_not_of(' ') - first + 1);
  return trimmed.substr(std::min(trimmed.find_first_not_of('\t'), trimmed.size()));
}

/// Writes `value` as JSON indented by four spaces to the UI's writer, with no line end
/// after it.
void WriteJSON(const Json& value, sdk::terminal::UI& ui);

/// Writes JSON text already laid out as `WriteJSON` would lay it out.
void WriteJSONText(const std::string& text, sdk::terminal::UI& ui);

/// `WriteJSON` of a list of `count` records of `size` bytes each, of the type `table`
/// describes, written straight from them a part at a time.
void WriteJSONRecords(const FieldTable& table, const void* records, std::size_t count,
                      std::size_t size, sdk::terminal::UI& ui);

/// `WriteJSON` of a list of records of the type `table` describes, written straight from
/// the records.
template <typename Record>
void WriteJSONList(const std::vector<Record>& list, const FieldTable& table,
                   sdk::terminal::UI& ui) {
  WriteJSONRecords(table, list.data(), list.size(), sizeof(Record), ui);
}

/// The distance between `value` (a date-time such as "2017-08-01T09:30:00+0000") and
/// `now` as text ("3 hours ago", "1 month from now"); `value` unchanged when it does not
/// read as such a date-time.
std::string humanizeDate(std::string_view value, std::chrono::system_clock::time_point now =
                                                     std::chrono::system_clock::now());

}  // namespace tq::plugin::commands
