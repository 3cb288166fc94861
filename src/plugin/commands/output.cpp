#include "plugin/commands/output.h"

#include <charconv>
#include <cstring>
#include <exception>

#include "plugin/date_time.h"
#include "sdk/encoding/field_table_json.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands {

std::string ShownVersion(const std::string& version, const std::string& latest) {
  if (latest.empty()) return version;
  return Sprintf("%s* (%s latest)", {version, sdk::terminal::AdvisoryColor(latest)});
}

void SayDetails(sdk::terminal::UI& ui, std::initializer_list<DetailLine> lines) {
  for (const DetailLine& line : lines) {
    ui.Say("%s%s%s", {sdk::terminal::EntityNameColor(line.label), line.separator,
                      GetDisplayParameter(line.value)});
  }
}

std::string GetDisplayParameter(std::string_view value) {
  return std::string(DisplayText(value));
}

void WriteJSON(const Json& value, sdk::terminal::UI& ui) {
  std::string text;
  try {
    text = EncodeJSONIndent(value, "    ");
  } catch (const std::exception& e) {
    sdk::trace::Log({std::string("Unable to unmarshal JSON response:\n") + e.what()});
    text.clear();
  }
  WriteJSONText(text, ui);
}

void WriteJSONText(const std::string& text, sdk::terminal::UI& ui) {
  ui.Writer() << text;
  ui.Writer().flush();
}

void WriteJSONRecords(const FieldTable& table, const void* records, std::size_t count,
                      std::size_t size, sdk::terminal::UI& ui) {
  std::ostream& out = ui.Writer();
  WriteListJSON(table, records, count, size, "    ", [&out](std::string_view part) {
    out.write(part.data(), static_cast<std::streamsize>(part.size()));
  });
  out.flush();
}

std::string humanizeDate(std::string_view value, std::chrono::system_clock::time_point now) {
  std::optional<std::chrono::system_clock::time_point> then = ParseNumericZoneTime(value);
  if (!then) return std::string(value);
  using std::chrono::duration_cast;
  auto diff = now - *then;
  const char* label = "ago";
  if (diff < decltype(diff)::zero()) {
    diff = -diff;
    label = "from now";
  }
  using Seconds = std::chrono::seconds;
  const long long kMinute = 60, kHour = 3600, kDay = 86400;
  struct Row {
    long long bound;     // in seconds
    const char* format;  // "%d" takes the count
    long long unit;      // seconds per counted unit; 0 for no count
  };
  static const Row kRows[] = {
      {1, "now", 0},
      {2, "1 second %s", 0},
      {kMinute, "%d seconds %s", 1},
      {2 * kMinute, "1 minute %s", 0},
      {kHour, "%d minutes %s", kMinute},
      {2 * kHour, "1 hour %s", 0},
      {kDay, "%d hours %s", kHour},
      {2 * kDay, "1 day %s", 0},
      {7 * kDay, "%d days %s", kDay},
      {14 * kDay, "1 week %s", 0},
      {30 * kDay, "%d weeks %s", 7 * kDay},
      {60 * kDay, "1 month %s", 0},
      {360 * kDay, "%d months %s", 30 * kDay},
      {540 * kDay, "1 year %s", 0},
      {720 * kDay, "2 years %s", 0},
      {13320 * kDay, "%d years %s", 360 * kDay},
  };
  for (const Row& row : kRows) {
    if (diff >= Seconds(row.bound)) continue;
    std::string_view rest = row.format;
    if (rest == "now") return "now";
    // Written directly, the count (for "%d") before the rest and the label after it (for
    // "%s"): a listing formats one date per row.
    char digits[24];
    size_t length = 0;
    if (row.unit != 0) {
      long long count = duration_cast<Seconds>(diff).count() / row.unit;
      length = static_cast<size_t>(std::to_chars(digits, digits + 24, count).ptr - digits);
      rest.remove_prefix(2);
    }
    rest.remove_suffix(2);
    const std::string_view tail = label;
    std::string text(length + rest.size() + tail.size(), ' ');
    std::memcpy(text.data(), digits, length);
    std::memcpy(text.data() + length, rest.data(), rest.size());
    std::memcpy(text.data() + length + rest.size(), tail.data(), tail.size());
    return text;
  }
  return Sprintf("a long while %s", {label});
}

}  // namespace tq::plugin::commands
