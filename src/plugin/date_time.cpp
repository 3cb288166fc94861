#include "plugin/date_time.h"

#include <cstdlib>

namespace tq::plugin {

namespace {

bool IsDigits(std::string_view text, size_t pos, size_t count) {
  if (pos + count > text.size()) return false;
  for (size_t i = pos; i < pos + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Only called on places IsDigits has checked.
int Digits(std::string_view text, size_t pos, size_t count) {
  int n = 0;
  for (size_t i = pos; i < pos + count; ++i) n = n * 10 + (text[i] - '0');
  return n;
}

std::optional<std::chrono::system_clock::time_point> Parse(std::string_view text, bool colon_zone) {
  if (text.size() < 20 || !IsDigits(text, 0, 4) || text[4] != '-' || !IsDigits(text, 5, 2) ||
      text[7] != '-' || !IsDigits(text, 8, 2) || text[10] != 'T' || !IsDigits(text, 11, 2) ||
      text[13] != ':' || !IsDigits(text, 14, 2) || text[16] != ':' || !IsDigits(text, 17, 2))
    return std::nullopt;
  size_t pos = 19;
  if (pos < text.size() && text[pos] == '.') {
    size_t start = ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
  }
  int zone_sign = 0, zone_hours = 0, zone_minutes = 0;
  if (colon_zone && pos + 1 == text.size() && text[pos] == 'Z') {
    // UTC
  } else if (colon_zone) {
    if (pos + 6 != text.size() || (text[pos] != '+' && text[pos] != '-') ||
        !IsDigits(text, pos + 1, 2) || text[pos + 3] != ':' || !IsDigits(text, pos + 4, 2))
      return std::nullopt;
    zone_sign = text[pos] == '+' ? 1 : -1;
    zone_hours = Digits(text, pos + 1, 2);
    zone_minutes = Digits(text, pos + 4, 2);
  } else {
    if (pos + 5 != text.size() || (text[pos] != '+' && text[pos] != '-') ||
        !IsDigits(text, pos + 1, 4))
      return std::nullopt;
    zone_sign = text[pos] == '+' ? 1 : -1;
    zone_hours = Digits(text, pos + 1, 2);
    zone_minutes = Digits(text, pos + 3, 2);
  }
  int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59 || zone_hours > 23 ||
      zone_minutes > 59)
    return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                   std::chrono::day(day)};
  if (!date.ok()) return std::nullopt;
  auto seconds = std::chrono::sys_days(date).time_since_epoch() + std::chrono::hours(hour) +
                 std::chrono::minutes(minute) + std::chrono::seconds(second);
  seconds -= zone_sign * (std::chrono::hours(zone_hours) + std::chrono::minutes(zone_minutes));
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(seconds));
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseRFC3339(std::string_view text) {
  return Parse(text, true);
}

std::optional<std::chrono::system_clock::time_point> ParseNumericZoneTime(std::string_view text) {
  return Parse(text, false);
}

}  // namespace tq::plugin
