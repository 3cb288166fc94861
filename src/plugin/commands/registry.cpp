#include "plugin/commands/registry.h"

#include <charconv>
#include <stdexcept>

#include "plugin/commands/command_flags.h"
#include "plugin/commands/helpers.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/settings.h"
#include "sdk/encoding/json.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/strings.h"

namespace tq::plugin::commands {

namespace {

// The flag's long name, as the parsed line and the "is required" message know it.
std::string LongName(std::string_view declared) {
  // A declaration such as "json, j" gives "json"; without a comma find returns npos and the whole
  // text is kept.
  return std::string(declared.substr(0, declared.find(',')));
}

// The declared name of `flag`, after checking that the command's row declares it with
// `kind`.
std::string Checked(const sdk::cli::Context& c, std::string_view name, sdk::cli::FlagKind kind) {
  // Name and kind must both match, so reading a text flag as a switch throws just as an undeclared
  // flag does.
  for (const sdk::cli::Flag& declared : c.command().flags)
    if (declared.name == name && declared.kind == kind) return LongName(name);
  throw std::logic_error(
      Sprintf("The command %s reads the flag %s, which its row does not declare.",
              {c.command().name, name}));
}

}  // namespace

bool Invocation::Get(SwitchFlag flag) const {
  return c.Bool(Checked(c, flag.name, sdk::cli::FlagKind::kSwitch));
}

std::string Invocation::Get(TextFlag flag) const {
  return c.String(Checked(c, flag.name, sdk::cli::FlagKind::kText));
}

int Invocation::Get(IntFlag flag) const {
  return c.Int(Checked(c, flag.name, sdk::cli::FlagKind::kInt));
}

int Invocation::GetNumber(TextFlag flag) {
  const std::string name = Checked(c, flag.name, sdk::cli::FlagKind::kText);
  if (!c.IsSet(name)) return 0;
  // A number that does not read is no reason to order a cluster of the default size.
  const std::string text = c.String(name);
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
  int value = 0;
  auto [at, error] = std::from_chars(begin, end, value);
  if (text.empty() || error != std::errc() || at != end) {
    FailWithError(Sprintf("Parameter --%s must be a whole number, not %q", {name, text}), ui());
  }
  return value;
}

bool Invocation::Declares(SwitchFlag flag) const {
  for (const sdk::cli::Flag& declared : c.command().flags)
    if (declared.name == flag.name && declared.kind == sdk::cli::FlagKind::kSwitch) return true;
  return false;
}

std::string GetRequiredString(Invocation& in, TextFlag flag,
                              const std::optional<std::string>& def) {
  return GetRequiredString(Checked(in.c, flag.name, sdk::cli::FlagKind::kText), def, in.c, in.ui());
}

std::string WorkerIsolation(Invocation& in, const std::string& file_isolation) {
  std::string hardware = GetRequiredString(
      in, flag::kHardware,
      file_isolation.empty() ? resources::DefaultHardwareIsolation : file_isolation);
  const std::string lower = sdk::ToLower(hardware);
  if (lower == "shared") return "public";
  if (lower == "dedicated") return "private";
  in.ui().Say("%s", {i18n::T("Hardware type incorrect: {{.IsolationType}}",
                             {{"IsolationType", hardware}})});
  FailWithError(
      i18n::T("Hardware type: {{.IsolationTypes}}", {{"IsolationTypes", "dedicated or shared"}}),
      in.ui());
}

int GetRequiredInt(Invocation& in, TextFlag flag, const std::optional<int>& def) {
  if (int value = in.GetNumber(flag)) return value;
  return GetRequiredInt(std::string(flag.name), def, in.c, in.ui());
}

bool DoneWithJSON(Invocation& in, const MaybeError& fetch_error,
                  const std::function<Json()>& json) {
  if (fetch_error) FailWithError(*fetch_error, in.ui());
  if (!in.json) return false;
  WriteJSON(json(), in.ui());
  return true;
}

std::unique_ptr<sdk::terminal::Table> ListingTable(Invocation& in,
                                                   const std::vector<std::string>& headings) {
  // One empty heading per column keeps the table as wide as the rows that callers add.
  if (in.silent) return in.ui().Table(std::vector<std::string>(headings.size()));
  // "OK" is printed here, so callers fetch their data and handle failures and JSON output before
  // asking for the table.
  in.ui().Ok();
  return in.ui().Table(headings);
}

namespace {

// Text that is not UTF-8 would reach the service as U+FFFD, naming something else. A file
// name stays the system's; an endpoint has a check of its own.
void RefuseTextThatIsNotUTF8(const sdk::cli::Context& c, sdk::terminal::UI& ui) {
  for (const sdk::cli::Flag& declared : c.command().flags) {
    if (declared.kind != sdk::cli::FlagKind::kText || declared.name == flag::kFile.name ||
        declared.name == flag::kHost.name || !c.IsSet(declared.name) ||
        IsValidUTF8(c.String(declared.name))) {
      continue;
    }
    const std::string name = declared.name.substr(0, declared.name.find(','));
    FailWithError(Sprintf("The value of --%s is not valid UTF-8.", {name}), ui);
  }
  for (std::size_t i = 0; i < c.Args().size(); ++i) {
    if (!IsValidUTF8(c.Args()[i])) {
      FailWithError(Sprintf("Argument %d is not valid UTF-8.", {static_cast<int>(i + 1)}), ui);
    }
  }
}

}  // namespace

void RunGroup(const CommandRow& row, Factory& f, sdk::cli::Context& c) {
  RefuseTextThatIsNotUTF8(c, f.ui);
  Invocation in{f, c, {}, false, false, false};
  for (FirstStep step : row.group.steps) {
    switch (step) {
      case FirstStep::kAssertConfigured:
        AssertConfigured(f.context, f.ui);
        break;
      case FirstStep::kIsDedicated:
        in.dedicated = isDedicated(f);
        break;
      case FirstStep::kEndpoint:
        in.endpoint = f.Endpoint();
        break;
      case FirstStep::kOutputSwitches:
        in.json = in.Declares(flag::kJSON) && in.Get(flag::kJSON);
        in.silent = in.Declares(flag::kSilent) && in.Get(flag::kSilent);
        break;
    }
  }
  row.run(in);
}

}  // namespace tq::plugin::commands
