#include "sdk/plugin/entry.h"

#include <iostream>

#include "sdk/i18n/i18n.h"
#include "sdk/plugin/plugin_context.h"

namespace tq::sdk::plugin {
namespace {

// The command mode after the metadata: builds the host session for the plug-in's
// directory, rebinds the SDK translation function to the session's locale and hands the
// arguments to `plugin.Run`. Both host files are first read here, before any command
// runs, so a broken one ends the process the same way whatever the command.
Outcome RunCommandMode(Plugin& plugin, const std::string& plugin_name,
                       const std::vector<std::string>& args, std::ostream& err) {
  Expected<std::shared_ptr<PluginContext>> context = GetPluginContext(plugin_name);
  if (!context) {
    err << context.error().message << "\n";
    return Outcome::kConfigurationError;
  }
  if (MaybeError e = i18n::BindLocale((*context)->Locale())) {
    err << e->message << "\n";
    return Outcome::kConfigurationError;
  }
  return plugin.Run(**context, args);
}

}  // namespace

Outcome Start(Plugin& plugin, int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Run(plugin, args, std::cout, std::cerr);
}

Outcome Run(Plugin& plugin, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) {
  PluginMetadata metadata;
  // Also needed in the command mode, which takes the plug-in's name from it.
  if (auto e = plugin.GetMetadata(&metadata)) {
    err << e->message << "\n";
    return Outcome::kConfigurationError;
  }
  if (args.size() == 1 && args[0] == kSendMetadata) {
    std::string document = EncodeMetadata(metadata);
    // The host reads what it gets; a failed write changes nothing about the outcome.
    out.write(document.data(), static_cast<std::streamsize>(document.size()));
    out.flush();
    return Outcome::kDone;
  }
  return RunCommandMode(plugin, metadata.name, args, err);
}

}  // namespace tq::sdk::plugin
