// Helpers every command handler shares: failure output, flag readers, the confirmation
// prompt, JSON output, relative dates, the login check and the dedicated-account check.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/error_response.h"
#include "sdk/cli/app.h"
#include "sdk/encoding/json.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

/// Says "FAILED", "Incorrect Usage." and an empty line, prints the help of the command
/// in `c` and stops the command (`sdk::plugin::CommandStop` with an empty text).
[[noreturn]] void FailWithUsage(const sdk::cli::Context& c, sdk::terminal::UI& ui);

/// Traces the message, says "FAILED" and then either the service error record that
/// `message` holds as JSON (`FailWithErrorResponse`) or `message` itself followed by an
/// empty line; then stops the command (`CommandStop` with an empty text).
[[noreturn]] void FailWithError(const std::string& message, sdk::terminal::UI& ui);

/// Says an empty line, the description, the recovery command when there is one and the
/// code in parentheses, then "Incident ID: " and the incident identifier.
void FailWithErrorResponse(const std::string& incident_id, const std::string& code,
                           const std::string& description, const std::string& recovery_cli,
                           const std::string& recovery_ui, const std::string& type,
                           sdk::terminal::UI& ui);

/// Flattens the error record into `values` under its JSON names; every member is stored,
/// empty or not.
void WalkStruct(const model::ErrorResponse& record, std::map<std::string, std::string>* values);

/// Returns at once with the switch `f`; otherwise asks "<question> (Y/N)" and fails with
/// "Operation cancelled" unless the answer is yes.
void ConfirmOperation(const std::string& question, const sdk::cli::Context& c,
                      sdk::terminal::UI& ui);

/// The switch `name`.
bool GetFlag(const std::string& name, const sdk::cli::Context& c);

/// The text flag `name` without surrounding white space; when it is empty, `def`
/// unchanged; without a default, fails with "Parameter --<name> is required".
std::string GetRequiredString(const std::string& name, const std::optional<std::string>& def,
                              const sdk::cli::Context& c, sdk::terminal::UI& ui);

/// The integer flag `name`; 0 (unset or given as 0) falls back to `def`, and without a
/// default fails with "Parameter --<name> is required".
int GetRequiredInt(const std::string& name, const std::optional<int>& def,
                   const sdk::cli::Context& c, sdk::terminal::UI& ui);

/// A table cell that is never blank: "-" for the empty text, else the text with
/// surrounding spaces and then leading tabs removed.
std::string GetDisplayParameter(const std::string& value);

/// True when the host session has an account; otherwise fails with "The client is not
/// yet configured. Run `cv login`.".
bool AssertConfigured(const sdk::plugin::PluginContext& context, sdk::terminal::UI& ui);

/// Whether the account is a dedicated one, cached in the settings store under
/// `resources::IsDedicatedKey`; an unreadable or empty cache asks the service and stores
/// the answer ("true" or "false"). A failed question counts as false.
bool isDedicated(sdk::plugin::PluginContext& context, sdk::terminal::UI& ui);

/// Whether `args` holds "-<name>" or "--<name>" as a whole element.
bool IsFlag(const std::string& name, const std::vector<std::string>& args);

/// Whether some element of `list` equals `value`.
bool StringInSlice(const std::string& value, const std::vector<std::string>& list);

/// Writes `value` as JSON indented by four spaces to the UI's writer, with no line end
/// after it.
void WriteJSON(const Json& value, sdk::terminal::UI& ui);

/// The distance between `value` (a date-time such as "2017-08-01T09:30:00+0000") and
/// `now` as text ("3 hours ago", "1 month from now"); `value` unchanged when it does not
/// read as such a date-time.
std::string humanizeDate(const std::string& value, std::chrono::system_clock::time_point now =
                                                       std::chrono::system_clock::now());

/// Reads the boolean spellings of the settings store ("1", "t", "T", "TRUE", "true",
/// "True" and their false counterparts); nothing for any other text.
std::optional<bool> ParseBool(const std::string& text);

}  // namespace tq::plugin::commands
