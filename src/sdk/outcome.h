#pragma once

namespace tq {

/// How a run of the plug-in ended. The exit status follows from it alone (`ExitStatus`).
enum class Outcome {
  kDone,                ///< a command that succeeded, or the metadata
  kHelp,                ///< the help of the application or of a command
  kUsage,               ///< an "Incorrect Usage:" report of the parser
  kUnknownCommand,      ///< a command name the plug-in does not have
  kCommandFailed,       ///< a command ended through a failure helper, or failed otherwise
  kConfigurationError,  ///< the host files or the build could not be read before any command
  kInterrupted,         ///< the user interrupted a question
};

/// The process's exit status for `outcome`: 0 done or help, 1 a usage report or a failed
/// command, 2 a stop before the command or an interruption, 3 an unknown command.
constexpr int ExitStatus(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
    case Outcome::kHelp:
      return 0;
    case Outcome::kUsage:
    case Outcome::kCommandFailed:
      return 1;
    case Outcome::kConfigurationError:
    case Outcome::kInterrupted:
      return 2;
    case Outcome::kUnknownCommand:
      return 3;
  }
  return 1;
}

}  // namespace tq
