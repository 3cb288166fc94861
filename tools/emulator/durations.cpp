#include "emulator/durations.h"

#include <cmath>
#include <cstdlib>

namespace tq::emulator {
namespace {

bool FindChange(const std::string& name, Change* out) {
  const std::vector<std::string>& names = ChangeNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      *out = static_cast<Change>(i);
      return true;
    }
  }
  return false;
}

std::string KnownNames() {
  std::string out;
  for (const std::string& name : ChangeNames()) out += (out.empty() ? "" : ", ") + name;
  return out;
}

MaybeError FindKind(const std::string& kind, Change* change) {
  if (FindChange(kind, change)) return std::nullopt;
  return MakeError("no kind of change \"" + kind + "\" (the kinds: " + KnownNames() + ")");
}

MaybeError SetDuration(const std::string& kind, double seconds, ChangeDurations* durations) {
  Change change;
  if (MaybeError err = FindKind(kind, &change)) return err;
  if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxChangeSeconds) {
    return MakeError("the duration of " + kind + " must be 0 to 86400 seconds");
  }
  (*durations)[change] = std::llround(seconds * 1000);
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& ChangeNames() {
  static const std::vector<std::string> kNames = {"deploy", "reload", "reboot", "update", "delete"};
  return kNames;
}

MaybeError ParseChangeDuration(const std::string& text, ChangeDurations* durations) {
  size_t equals = text.find('=');
  if (equals == std::string::npos) return MakeError("\"" + text + "\" is not KIND=SECONDS");
  std::string number = text.substr(equals + 1);
  char* end = nullptr;
  double seconds = std::strtod(number.c_str(), &end);
  if (number.empty() || *end != '\0') {
    return MakeError("\"" + number + "\" in \"" + text + "\" is not a number of seconds");
  }
  return SetDuration(text.substr(0, equals), seconds, durations);
}

int64_t ChangeDurationMs(const ChangeDurations& durations, Change kind, int64_t default_ms) {
  auto it = durations.find(kind);
  return it == durations.end() ? default_ms : it->second;
}

Json ChangeDurationsToJSON(const ChangeDurations& durations, int64_t default_ms) {
  Json out = Json::object();
  for (size_t i = 0; i < ChangeNames().size(); ++i) {
    int64_t ms = ChangeDurationMs(durations, static_cast<Change>(i), default_ms);
    out[ChangeNames()[i]] = static_cast<double>(ms) / 1000;
  }
  return out;
}

MaybeError ChangeDurationsFromJSON(const Json& json, ChangeDurations* durations) {
  if (!json.is_object()) return MakeError("\"durations\" must be an object of seconds by kind");
  ChangeDurations next = *durations;
  for (const auto& [kind, value] : json.items()) {
    if (value.is_null()) {
      Change change;
      if (MaybeError err = FindKind(kind, &change)) return err;
      next.erase(change);
      continue;
    }
    if (!value.is_number()) return MakeError("the duration of " + kind + " must be a number");
    if (MaybeError err = SetDuration(kind, value.get<double>(), &next)) return err;
  }
  *durations = std::move(next);
  return std::nullopt;
}

}  // namespace tq::emulator
