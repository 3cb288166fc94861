// Readers of the parsed command line's flags and of raw arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/cli/app.h"
#include "sdk/strings.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

// A flag as a run function names it. The command's row declares the flag with the same
// handle, so a misspelt name does not compile and the kind cannot differ between the two.
struct SwitchFlag {
  std::string_view name;
};
struct TextFlag {
  std::string_view name;
};
struct IntFlag {
  std::string_view name;
};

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

/// The switches a command line may carry that matter before it is parsed, read from the
/// raw arguments so they count whether or not the command declares them.
struct SharedSwitches {
  /// "-s" or "-export" (one or two hyphens) as a whole argument: no message of the day and
  /// no update reminder.
  bool quiet = false;
  /// `export` alone or with a true value: the export line goes alone to standard output.
  bool export_line = false;
  /// `json` alone or with a value other than false: notes go to the error stream.
  bool json = false;
};

SharedSwitches ReadSharedSwitches(const std::vector<std::string>& args);

using sdk::ParseBool;

}  // namespace tq::plugin::commands
