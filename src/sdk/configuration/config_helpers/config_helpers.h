#pragma once

#include <string>

#include "sdk/error.h"

namespace tq::sdk::configuration::config_helpers {

/// The Windows home-directory rule: `homedrive` followed by `homepath`, or `userprofile`
/// when that is empty.
std::string WindowsHomeDir(const std::string& homedrive, const std::string& homepath,
                           const std::string& userprofile);

/// The home directory the system records for this user (the password database's entry;
/// the profile folder on Windows), or "".
std::string AccountHomeDir();

/// The user's home directory: the Windows rule over "HOMEDRIVE", "HOMEPATH" and
/// "USERPROFILE", else "HOME", else `AccountHomeDir`.
std::string UserHomeDir();

/// The host configuration directory: "CORVEL_HOME" (when set and not empty) or the home
/// directory, joined with ".corvel".
std::string ConfigDir();

/// The host configuration file, "config.json" in `ConfigDir`.
std::string ConfigFilePath();

/// The Cloud Foundry configuration file, ".cf/config.json" in `ConfigDir`.
std::string CFConfigFilePath();

/// The directory of all plug-ins, "plugins" in `ConfigDir`.
std::string PluginRepoDir();

/// The directory of the plug-in registered as `plugin_name`.
std::string PluginDir(const std::string& plugin_name);

/// The host's temporary directory, "tmp" in `ConfigDir`.
std::string TempDir();

/// Creates `TempDir` and its parents (permission bits 0755); called once at start-up.
MaybeError CreateTempDir();

}  // namespace tq::sdk::configuration::config_helpers
