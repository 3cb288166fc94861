#pragma once

#include <string>
#include <vector>

namespace tq::sdk::cli {

/// What a flag takes from the command line.
enum class FlagKind {
  kSwitch,  ///< no value; false unless given
  kText,    ///< a text value; empty unless given
  kInt,     ///< an integer value; 0 unless given
};

/// One flag of a command as the parser knows it.
struct Flag {
  /// One name, or a long name, ", " and a one-letter short name ("namespace, n").
  std::string name;
  FlagKind kind = FlagKind::kSwitch;
  /// The flag's description, already translated.
  std::string usage;
};

/// One command as the parser knows it.
struct Command {
  std::string name;
  /// Shown in the help's alias section when not empty; no catalogue command has one.
  std::string short_name;
  /// The usage line(s), never translated.
  std::string usage;
  /// The one-line summary, already translated.
  std::string description;
  /// The namespace the command belongs to.
  std::string category;
  std::vector<Flag> flags;
};

}  // namespace tq::sdk::cli
