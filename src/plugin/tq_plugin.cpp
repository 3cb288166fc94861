#include "plugin/tq_plugin.h"

#include <charconv>
#include <cstdint>
#include <iostream>

#include "plugin/build_number.h"
#include "plugin/models/cli_commands.h"
#include "sdk/plugin/entry.h"

namespace tq::plugin {
namespace {

MaybeError ParseBuildNumber(const std::string& text, std::int32_t* out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes a minus sign but not a plus sign.
  if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
  std::int32_t value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec == std::errc::result_out_of_range)
    return MakeError("parsing build number \"" + text + "\": value out of range");
  if (ec != std::errc() || ptr != end)
    return MakeError("parsing build number \"" + text + "\": invalid syntax");
  *out = value;
  return std::nullopt;
}

}  // namespace

MaybeError TqPlugin::GetMetadata(sdk::plugin::PluginMetadata* out) {
  if (DynamicBuildNumber.empty()) DynamicBuildNumber = "10000";
  std::int32_t build = 0;
  if (auto err = ParseBuildNumber(DynamicBuildNumber, &build)) return err;
  sdk::plugin::PluginMetadata metadata;
  metadata.name = kPluginName;
  metadata.version = {0, 1, build};
  metadata.min_cli_version = {0, 4, 9};
  metadata.namespaces = models::Namespaces();
  metadata.commands = models::GetPluginCommandDefinition();
  *out = std::move(metadata);
  return std::nullopt;
}

int TqPlugin::Run(sdk::plugin::PluginContext&, const std::vector<std::string>&) {
  std::cerr << kPluginName << ": command mode is not available in this build yet\n";
  return 1;
}

int Main(int argc, char** argv) {
  DynamicBuildNumber = PluginBuildNumber;
  TqPlugin plugin;
  return sdk::plugin::Start(plugin, argc, argv);
}

}  // namespace tq::plugin
