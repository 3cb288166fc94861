// Readers of the parsed command line's flags and of raw arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sdk/cli/app.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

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

/// Whether `args` holds "-<name>" or "--<name>" as a whole element.
bool IsFlag(const std::string& name, const std::vector<std::string>& args);

/// Whether some element of `list` equals `value`.
bool StringInSlice(const std::string& value, const std::vector<std::string>& list);

/// Reads the boolean spellings of the settings store ("1", "t", "T", "TRUE", "true",
/// "True" and their false counterparts); nothing for any other text.
std::optional<bool> ParseBool(const std::string& text);

}  // namespace tq::plugin::commands
