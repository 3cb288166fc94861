#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "sdk/cli/command.h"
#include "sdk/outcome.h"

namespace tq::sdk::cli {

/// One parsed command line, as a command's action sees it.
class Context {
 public:
  Context(const Command& command, std::map<std::string, std::string> values,
          std::vector<std::string> args)
      : command_(command), values_(std::move(values)), args_(std::move(args)) {}

  /// The command being run.
  const Command& command() const { return command_; }
  /// The positional arguments, in order.
  const std::vector<std::string>& Args() const { return args_; }
  /// The switch `name` (either name of a "long, l" flag); false when not given.
  bool Bool(const std::string& name) const;
  /// The text flag `name`; empty when not given.
  std::string String(const std::string& name) const;
  /// The integer flag `name`; 0 when not given.
  int Int(const std::string& name) const;
  /// Whether the flag `name` was given on the command line.
  bool IsSet(const std::string& name) const;

 private:
  const std::string* Find(const std::string& name) const;

  const Command& command_;
  std::map<std::string, std::string> values_;  // keyed by the flag's full `name`
  std::vector<std::string> args_;
};

/// What a command does once its line is parsed.
using Action = std::function<void(Context&)>;

/// A command of an application with its action.
struct AppCommand {
  Command command;
  Action action;
};

/// A command-line application: named commands with flags, per-command help and a help
/// command.
struct App {
  std::string name;
  std::vector<AppCommand> commands;
  /// Layout of a command's help (see `PrintCommandHelp`).
  std::string command_help_template;
};

/// A command line as the parser reads it, before anything runs.
struct ParsedLine {
  enum class Kind {
    kAppHelp,  ///< the application's help: no command, "-h", "--help" or "help" alone
    kHelp,     ///< a command's help: "help CMD", "CMD -h", "CMD --help"
    kUsage,    ///< an "Incorrect Usage:" report of the command's flags
    kUnknown,  ///< a command name (or help topic) the application does not have
    kRun,      ///< a command to run
  };
  Kind kind = Kind::kAppHelp;
  /// The command of `kHelp`, `kUsage` and `kRun`; points into the application.
  const AppCommand* command = nullptr;
  /// The unknown name of `kUnknown`.
  std::string name;
  /// Why the flags could not be read, for `kUsage`.
  std::string reason;
  /// The flag values (keyed by the flag's full name) and positional arguments of `kRun`.
  std::map<std::string, std::string> values;
  std::vector<std::string> positional;
};

/// Reads `args` against `app`; the first element takes the place of the program name and
/// is ignored.
ParsedLine ParseLine(const App& app, const std::vector<std::string>& args);

/// Does what `line` (read against `app`) asks for. Help and usage errors go to `out`, an
/// unknown command's message to `err`. Whatever an action throws passes through.
Outcome RunLine(const App& app, ParsedLine line, std::ostream& out, std::ostream& err);

/// `RunLine` of `ParseLine`.
Outcome RunApp(const App& app, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err);

/// Parses the flags of `command` from `args` (the words after the command name): `kRun`
/// with `values` (keyed by flag name) and `positional` filled, `kHelp` when the help switch
/// was given, or `kUsage` with the reason for the "Incorrect Usage:" report in `reason`.
ParsedLine::Kind ParseFlags(const Command& command, const std::vector<std::string>& args,
                            std::map<std::string, std::string>* values,
                            std::vector<std::string>* positional, std::string* reason);

/// Writes the application's own help: its name and its commands with their descriptions.
void PrintAppHelp(const App& app, std::ostream& out);

}  // namespace tq::sdk::cli
