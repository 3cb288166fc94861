#pragma once

#include <string>
#include <vector>

#include "plugin/prepared_metadata.h"
#include "sdk/plugin/plugin.h"

namespace tq::plugin {

/// The plug-in's registered name, also the name of its directory in the host's
/// plug-in directory.
inline constexpr char kPluginName[] = "tessaro";

/// The plug-in object: its self-description and its run sequence.
class TqPlugin : public sdk::plugin::Plugin {
 public:
  /// The metadata: name, version {0, 1, build number}, minimum host version {0, 4, 9},
  /// the catalogue's namespace and commands in name order. An empty
  /// `DynamicBuildNumber` is first set to "10000"; one that is not a decimal integer
  /// (optional sign, digits, 32 bits) is an error.
  MaybeError GetMetadata(sdk::plugin::PluginMetadata* out) override;

  /// Runs one command line; returns how it ended.
  Outcome Run(sdk::plugin::PluginContext& context, const std::vector<std::string>& args) override;
};

/// The process-wide set-up done before the arguments are looked at: the host's
/// temporary directory, the colour decision, and both translation functions (the SDK's
/// in English, the plug-in's in the host's or the system's language). An error means a
/// damaged executable.
MaybeError StartUp();

/// The process entry: answers "SendMetadata" or runs one command line; returns the
/// exit status. With `prepared`, "SendMetadata" is answered with the prepared document of
/// the catalogue the plug-in's `T` is bound to, when there is one.
int Main(int argc, char** argv, const PreparedMetadata* prepared = nullptr);

}  // namespace tq::plugin
