#include "plugin/tq_plugin.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "plugin/build_number.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/cli_commands.h"
#include "sdk/configuration/config_helpers/config_helpers.h"
#include "sdk/configuration/core_config/core_config.h"
#include "sdk/plugin/entry.h"
#include "sdk/terminal/color.h"
#include "sdk/terminal/standard_output.h"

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

MaybeError StartUp() {
  // The host's temporary directory is the host's business; a failure here is not ours
  // to report.
  (void)sdk::configuration::config_helpers::CreateTempDir();
  sdk::terminal::InitColorSupport();
  // The locale is all that is read before a command; a broken host file is reported
  // later, in command mode, where it can stop the command.
  auto host = sdk::configuration::core_config::NewCoreConfig();
  return i18n::SetUpTranslations(host->Locale());
}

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

namespace {

Outcome RunProcess(int argc, char** argv, const PreparedMetadata* prepared) {
  const bool stdout_closed = sdk::terminal::ReserveStandardDescriptors();
  DynamicBuildNumber = PluginBuildNumber;
  if (auto err = StartUp()) {
    std::cerr << err->message << "\n";
    return Outcome::kConfigurationError;
  }
  const bool metadata = argc == 2 && std::strcmp(argv[1], sdk::plugin::kSendMetadata) == 0;
  // The document depends only on the build number, set just above, and on the catalogue
  // of `T`; building and encoding it would cost more than the rest of the process.
  if (prepared != nullptr && metadata) {
    if (const PreparedMetadata* p = FindPreparedMetadata(prepared, i18n::Bound().Get().path)) {
      std::fwrite(p->document, 1, p->size, stdout);
      std::fflush(stdout);
      return Outcome::kDone;
    }
  }
  sdk::terminal::StandardOutput out(stdout_closed);
  TqPlugin plugin;
  Outcome outcome = sdk::plugin::Start(plugin, argc, argv);
  // The host reads the metadata as it gets it; a command's lost output is a failure.
  int lost = out.Finish();
  if (lost == 0 || metadata) return outcome;
  std::cerr << kPluginName << ": cannot write to standard output: " << std::strerror(lost) << "\n";
  return ExitStatus(outcome) == 0 ? Outcome::kCommandFailed : outcome;
}

}  // namespace

int Main(int argc, char** argv, const PreparedMetadata* prepared) {
  return ExitStatus(RunProcess(argc, argv, prepared));
}

}  // namespace tq::plugin
