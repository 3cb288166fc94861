// What a command row holds besides its catalogue entry: the handler group whose first
// steps run before the command, and the function that carries the command out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/commands/factory.h"
#include "plugin/commands/flags.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/cli/app.h"

namespace tq::plugin::commands {

/// One command line being carried out, as its group's first steps leave it.
struct Invocation {
  Factory& f;
  sdk::cli::Context& c;
  /// Built by the group's first steps; left empty by `Auth` and `Init`.
  resources::OstrelEndpoint endpoint;
  /// Known only where the group asks (`Cluster`, `Worker`, `Resource`).
  bool dedicated = false;
  bool json = false;
  bool silent = false;

  sdk::terminal::UI& ui() { return f.ui; }

  // The flag's value. A flag that the command's row does not declare is a mistake in the
  // code, not in the command line: it throws std::logic_error instead of reading as unset.
  bool Get(SwitchFlag flag) const;
  std::string Get(TextFlag flag) const;
  int Get(IntFlag flag) const;
  /// A text flag that holds a whole number (in `int` range, a sign allowed); 0 when it is
  /// missing. Given but not such a number, it fails the command naming the flag.
  int GetNumber(TextFlag flag);
  /// Whether the command's row declares `flag`.
  bool Declares(SwitchFlag flag) const;
};

/// `GetRequiredString` of the declared text flag `flag`.
std::string GetRequiredString(Invocation& in, TextFlag flag, const std::optional<std::string>& def);

/// The isolation the service takes for the hardware the user asked for with `--hardware`
/// (by default `file_isolation`, else "shared"): "shared" gives "public" and "dedicated"
/// "private", in any letter case; any other value fails the command.
std::string WorkerIsolation(Invocation& in, const std::string& file_isolation);

/// `GetRequiredInt` of the declared text flag `flag`, which holds a number.
int GetRequiredInt(Invocation& in, TextFlag flag, const std::optional<int>& def);

/// A listing's table: "OK" and `headings`, or with `-s` neither (as many blank headings keep
/// the columns).
std::unique_ptr<sdk::terminal::Table> ListingTable(Invocation& in,
                                                   const std::vector<std::string>& headings);

/// The step after a listing's or a detail's fetch: its error fails the command; with
/// `--json` the record, `json()`, is written and the command is done (true).
bool DoneWithJSON(Invocation& in, const MaybeError& fetch_error, const std::function<Json()>& json);

using RunFunction = void (*)(Invocation&);

/// The first steps a group runs before its command. Their order is observable (which checks
/// and requests come first), so each group lists its own.
enum class FirstStep {
  kAssertConfigured,
  kIsDedicated,
  kEndpoint,
  /// The switches `json` and `s`, where the command declares them.
  kOutputSwitches,
};

/// A handler group of the design: its name and its first steps.
struct Group {
  std::string_view name;
  std::span<const FirstStep> steps;
};

namespace group {

inline constexpr FirstStep kClusterSteps[] = {FirstStep::kAssertConfigured, FirstStep::kIsDedicated,
                                              FirstStep::kEndpoint, FirstStep::kOutputSwitches};
inline constexpr FirstStep kWorkerSteps[] = {FirstStep::kAssertConfigured, FirstStep::kEndpoint,
                                             FirstStep::kIsDedicated, FirstStep::kOutputSwitches};
inline constexpr FirstStep kEventSteps[] = {FirstStep::kAssertConfigured, FirstStep::kEndpoint};
inline constexpr FirstStep kAlbSteps[] = {FirstStep::kAssertConfigured, FirstStep::kEndpoint,
                                          FirstStep::kOutputSwitches};

inline constexpr Group kCluster{"Cluster", kClusterSteps};
inline constexpr Group kWorker{"Worker", kWorkerSteps};
inline constexpr Group kResource{"Resource", kClusterSteps};
// Each Auth command checks the login itself where it needs one.
inline constexpr Group kAuth{"Auth", {}};
inline constexpr Group kInit{"Init", {}};
inline constexpr Group kEvent{"Event", kEventSteps};
inline constexpr Group kAlb{"Alb", kAlbSteps};

}  // namespace group

/// One command: its catalogue entry (name, usage, translated description and flags), its
/// group and its run function.
struct CommandRow {
  sdk::cli::Command command;
  Group group;
  /// Null while the command is not built: running it fails with a clear message.
  RunFunction run = nullptr;
};

/// Runs `row`'s group's first steps for the parsed line `c`, then its run function.
void RunGroup(const CommandRow& row, Factory& f, sdk::cli::Context& c);

}  // namespace tq::plugin::commands
