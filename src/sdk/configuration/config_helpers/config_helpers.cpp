#include "sdk/configuration/config_helpers/config_helpers.h"

#include <cstdlib>

#include "sdk/configuration/file_util.h"

namespace tq::sdk::configuration::config_helpers {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  // std::string must not be built from a null pointer, so an unset variable looks the same as an
  // empty one.
  return v == nullptr ? "" : v;
}

std::string Join(const std::string& dir, const std::string& name) {
  // With no home directory found, ConfigDir becomes the relative ".corvel", not "/.corvel" at the
  // root.
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

std::string WindowsHomeDir(const std::string& homedrive, const std::string& homepath,
                           const std::string& userprofile) {
  // "C:" and "\home" give "C:\home"; `userprofile` counts only when both parts are empty.
  std::string home = homedrive + homepath;
  return home.empty() ? userprofile : home;
}

std::string UserHomeDir() {
  std::string home = WindowsHomeDir(Env("HOMEDRIVE"), Env("HOMEPATH"), Env("USERPROFILE"));
  if (!home.empty()) return home;
  home = Env("HOME");
  if (!home.empty()) return home;
  return AccountHomeDir();
}

std::string ConfigDir() {
  std::string base = Env("CORVEL_HOME");
  if (base.empty()) base = UserHomeDir();
  return Join(base, ".corvel");
}

std::string ConfigFilePath() {
  return Join(ConfigDir(), "config.json");
}

std::string CFConfigFilePath() {
  return Join(Join(ConfigDir(), ".cf"), "config.json");
}

std::string PluginRepoDir() {
  return Join(ConfigDir(), "plugins");
}

std::string PluginDir(const std::string& plugin_name) {
  return Join(PluginRepoDir(), plugin_name);
}

std::string TempDir() {
  return Join(ConfigDir(), "tmp");
}

// The configuration directory holds the login tokens: made here, it is owner-only.
MaybeError CreateTempDir() {
  if (MaybeError err = MakeDirAll(ConfigDir(), 0700)) return err;
  return MakeDirAll(TempDir(), 0755);
}

}  // namespace tq::sdk::configuration::config_helpers
