/*
 * Gives command handlers their shared steps: stopping with a printed failure, asking for
 * confirmation, reading flags, checking the account and formatting output. A failed check goes
 * through FailWithError, which throws CommandStop, so a return from AssertConfigured or
 * ConfirmOperation means the command may go on. isDedicated keeps its answer in the plugin
 * configuration and asks the service only when no readable answer is stored. humanizeDate picks
 * its wording from an ordered table of time spans.
 */
#include "plugin/commands/helpers.h"

#include <exception>

#include "plugin/date_time.h"
#include "plugin/models/help_template.h"
#include "plugin/resources/config.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "plugin/resources/settings.h"
#include "sdk/cli/help.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/plugin/command_stop.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands {

namespace {

[[noreturn]] void StopCommand() {
  throw sdk::plugin::CommandStop("");
}

}  // namespace

void FailWithUsage(const sdk::cli::Context& c, sdk::terminal::UI& ui) {
  ui.Say("%s", {sdk::terminal::FailureColor("FAILED")});
  ui.Say("Incorrect Usage.\n");
  (void)sdk::cli::PrintCommandHelp(ui.Writer(), models::HelpTemplate(), c.command());
  StopCommand();
}

void FailWithError(const std::string& message, sdk::terminal::UI& ui) {
  sdk::trace::Log({"Failing with error: " + message});
  ui.Say("%s", {sdk::terminal::FailureColor("FAILED")});
  model::ErrorResponse record;
  // The message may be a service error record in JSON. Parsing is told not to throw, so other text
  // fails the object test and is printed as it stands, as is an object for which FromJSON reports
  // an error.
  Json json = Json::parse(message, nullptr, false);
  if (json.is_object() && !model::FromJSON(json, &record)) {
    FailWithErrorResponse(record.req_id, record.id, record.err, record.recovery_cli,
                          record.recovery_ui, record.type, ui);
  } else {
    // Handed over as a value: a percent sign in the message is printed as it is.
    ui.Say("%s\n", {message});
  }
  StopCommand();
}

void FailWithErrorResponse(const std::string& incident_id, const std::string& code,
                           const std::string& description, const std::string& recovery_cli,
                           const std::string& recovery_ui, const std::string& type,
                           sdk::terminal::UI& ui) {
  model::ErrorResponse record{incident_id, code, description, recovery_cli, recovery_ui, type};
  std::map<std::string, std::string> values;
  WalkStruct(record, &values);
  if (!values["recoveryCLI"].empty()) {
    ui.Say("\n%s  %s (%s)", {values["description"], values["recoveryCLI"], values["code"]});
  } else {
    ui.Say("\n%s (%s)", {values["description"], values["code"]});
  }
  ui.Say("Incident ID: %s", {values["incidentID"]});
}

void WalkStruct(const model::ErrorResponse& record, std::map<std::string, std::string>* values) {
  (*values)["incidentID"] = record.req_id;
  (*values)["code"] = record.id;
  (*values)["description"] = record.err;
  (*values)["recoveryCLI"] = record.recovery_cli;
  (*values)["recoveryUI"] = record.recovery_ui;
  (*values)["type"] = record.type;
}

void ConfirmOperation(const std::string& question, const sdk::cli::Context& c,
                      sdk::terminal::UI& ui) {
  if (GetFlag("f", c)) return;
  // Returning at all means consent: a refusal throws inside FailWithError, so callers have no
  // result to check.
  if (!ui.Confirm("%s (Y/N)", {question})) FailWithError("Operation cancelled", ui);
}

bool GetFlag(const std::string& name, const sdk::cli::Context& c) {
  return c.Bool(name);
}

std::string GetRequiredString(const std::string& name, const std::optional<std::string>& def,
                              const sdk::cli::Context& c, sdk::terminal::UI& ui) {
  std::string value = c.String(name);
  if (!value.empty()) {
    const char* space = " \t\n\v\f\r";
    size_t first = value.find_first_not_of(space);
    // A value of white space only is returned as an empty string; the default serves a flag with
    // no text at all.
    if (first == std::string::npos) return "";
    return value.substr(first, value.find_last_not_of(space) - first + 1);
  }
  if (def) return *def;
  FailWithError(Sprintf("Parameter --%s is required", {name}), ui);
}

int GetRequiredInt(const std::string& name, const std::optional<int>& def,
                   const sdk::cli::Context& c, sdk::terminal::UI& ui) {
  int value = c.Int(name);
  // An explicit 0 cannot be told from an unset flag, so both take the default or fail.
  if (value != 0) return value;
  if (def) return *def;
  FailWithError(Sprintf("Parameter --%s is required", {name}), ui);
}

std::string GetDisplayParameter(const std::string& value) {
  if (value.empty()) return "-";
  size_t first = value.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::string trimmed = value.substr(first, value.find_last_not_of(' ') - first + 1);
  // Spaces go from both ends first, then only leading tabs: " \tabc " gives "\tabc", then "abc".
  // For text of tabs alone the search finds nothing, and min keeps substr within the string,
  // giving "".
  return trimmed.substr(std::min(trimmed.find_first_not_of('\t'), trimmed.size()));
}

bool AssertConfigured(const sdk::plugin::PluginContext& context, sdk::terminal::UI& ui) {
  std::string guid = context.Account().GUID;
  if (!guid.empty()) return true;
  sdk::trace::Log({"Account ID is missing " + guid});
  FailWithError("The client is not yet configured. Run `cv login`.", ui);
}

// Matching is exact: "yes" or "tRUE" yields nothing, which leaves the fallback to the caller.
std::optional<bool> ParseBool(const std::string& text) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" ||
      text == "True")
    return true;
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" ||
      text == "False")
    return false;
  return std::nullopt;
}

bool isDedicated(sdk::plugin::PluginContext& context, sdk::terminal::UI&) {
  sdk::plugin::PluginConfig& config = context.PluginConfig();
  std::string cached = resources::GetConfigWithDefault(resources::IsDedicatedKey, "", config);
  if (!cached.empty()) {
    // An unreadable stored value is logged and then treated as absent, so the service is asked and
    // the value overwritten.
    if (std::optional<bool> answer = ParseBool(cached)) return *answer;
    sdk::trace::Log({"An error occurred while checking if the config is dedicated " +
                     Sprintf("parsing %q: invalid syntax", {cached})});
  }
  bool dedicated = false;
  resources::OstrelEndpoint endpoint = resources::GetOstrelEndpoint(context, "", "");
  if (MaybeError err = endpoint.IsDedicated(&dedicated)) {
    sdk::trace::Log(
        {"An error occurred while checking if the config is dedicated " + err->message});
    // A failed query counts as not dedicated. That answer is stored as well, so later calls take
    // it from the configuration without asking again.
    dedicated = false;
  }
  (void)resources::SetConfig(resources::IsDedicatedKey, dedicated ? "true" : "false", config);
  return dedicated;
}

bool IsFlag(const std::string& name, const std::vector<std::string>& args) {
  return StringInSlice("-" + name, args) || StringInSlice("--" + name, args);
}

bool StringInSlice(const std::string& value, const std::vector<std::string>& list) {
  for (const std::string& item : list)
    if (item == value) return true;
  return false;
}

void WriteJSON(const Json& value, sdk::terminal::UI& ui) {
  std::string text;
  try {
    // Encoded into a string first, so an exception leaves the output with nothing rather than half
    // a document.
    text = EncodeJSONIndent(value, "    ");
  } catch (const std::exception& e) {
    sdk::trace::Log({std::string("Unable to unmarshal JSON response:\n") + e.what()});
    text.clear();
  }
  ui.Writer() << text;
  ui.Writer().flush();
}

std::string humanizeDate(const std::string& value, std::chrono::system_clock::time_point now) {
  std::optional<std::chrono::system_clock::time_point> then = ParseNumericZoneTime(value);
  if (!then) return value;
  using std::chrono::duration_cast;
  auto diff = now - *then;
  const char* label = "ago";
  // From here on diff is a magnitude; the direction lives in the label alone.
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
  // The first row whose bound exceeds the difference wins, so the bounds must stay in ascending
  // order. A month counts as 30 days and a year as 360: 90 seconds gives "1 minute ago", 20 days
  // "2 weeks ago", 800 days "2 years ago".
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
    if (row.unit == 0) {
      // "now" is the one format without a place for the label.
      if (std::string(row.format) == "now") return "now";
      return Sprintf(row.format, {label});
    }
    // Division drops the remainder: 150 seconds is 2 minutes. Every counted row starts at two of
    // its units, so the plural wording fits.
    long long count = duration_cast<Seconds>(diff).count() / row.unit;
    return Sprintf(row.format, {count, label});
  }
  // Reached from 13320 days on, which is 37 of the 360-day years.
  return Sprintf("a long while %s", {label});
}

}  // namespace tq::plugin::commands
