#include "plugin/commands/flags.h"

#include "plugin/commands/failure.h"
#include "sdk/encoding/sprintf.h"

namespace tq::plugin::commands {

bool GetFlag(const std::string& name, const sdk::cli::Context& c) {
  return c.Bool(name);
}

std::string GetRequiredString(const std::string& name, const std::optional<std::string>& def,
                              const sdk::cli::Context& c, sdk::terminal::UI& ui) {
  std::string value = c.String(name);
  if (!value.empty()) {
    const char* space = " \t\n\v\f\r";
    size_t first = value.find_first_not_of(space);
    // White space alone counts as given: the result is an empty string, not the default.
    if (first == std::string::npos) return "";
    return value.substr(first, value.find_last_not_of(space) - first + 1);
  }
  if (def) return *def;
  FailWithError(Sprintf("Parameter --%s is required", {name}), ui);
}

int GetRequiredInt(const std::string& name, const std::optional<int>& def,
                   const sdk::cli::Context& c, sdk::terminal::UI& ui) {
  int value = c.Int(name);
  if (value != 0) return value;
  if (def) return *def;
  FailWithError(Sprintf("Parameter --%s is required", {name}), ui);
}

bool IsFlag(const std::string& name, const std::vector<std::string>& args) {
  return StringInSlice("-" + name, args) || StringInSlice("--" + name, args);
}

bool StringInSlice(const std::string& value, const std::vector<std::string>& list) {
  for (const std::string& item : list)
    if (item == value) return true;
  return false;
}

namespace {

// With "-name=" or "--name=": the text after the equals sign.
std::optional<std::string_view> ValueOf(std::string_view name, std::string_view arg) {
  // The double hyphen has to be tried first, since "--json=false" also starts with a single one.
  // There the rest is "json=false", and the text after the equals sign at index 4 is "false".
  for (std::string_view hyphens : {"--", "-"}) {
    if (arg.substr(0, hyphens.size()) != hyphens) continue;
    std::string_view rest = arg.substr(hyphens.size());
    if (rest.size() > name.size() && rest.substr(0, name.size()) == name &&
        rest[name.size()] == '=')
      return rest.substr(name.size() + 1);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// Switches are only ever turned on: a later "--json=false" does not undo an earlier "--json". An
// unreadable value decides differently per switch: "--export=yes" leaves export_line off,
// "--json=yes" sets json.
SharedSwitches ReadSharedSwitches(const std::vector<std::string>& args) {
  SharedSwitches out;
  bool export_word = IsFlag("export", args);
  out.quiet = export_word || IsFlag("s", args);
  out.export_line = export_word;
  for (const std::string& arg : args) {
    if (std::optional<std::string_view> value = ValueOf("export", arg))
      out.export_line = out.export_line || ParseBool(std::string(*value)).value_or(false);
    if (arg == "-json" || arg == "--json") out.json = true;
    if (std::optional<std::string_view> value = ValueOf("json", arg))
      out.json = out.json || ParseBool(std::string(*value)).value_or(true);
  }
  return out;
}

}  // namespace tq::plugin::commands
