#include "plugin/commands/cli_app.h"

#include "plugin/commands/helpers.h"
#include "plugin/commands/registry.h"
#include "plugin/models/cli_commands.h"
#include "plugin/models/help_template.h"
#include "sdk/encoding/sprintf.h"

namespace tq::plugin::commands {

namespace {

[[noreturn]] void NoRoute(Factory& f, const sdk::cli::Context& c) {
  FailWithError(
      Sprintf("The command %s is not available in this build of the plug-in.", {c.command().name}),
      f.ui);
}

}  // namespace

sdk::cli::App GetCLIApp(Factory& f) {
  sdk::cli::App app;
  app.name = "corvel tq";
  for (const sdk::cli::Command& entry : models::CLICommands()) {
    sdk::cli::AppCommand command;
    command.command.name = entry.name;
    command.command.usage = entry.usage;
    command.command.description = entry.description;
    command.command.flags = entry.flags;
    const Route* route = FindRoute(entry.name);
    command.action = [route, &f](sdk::cli::Context& c) {
      if (!route) NoRoute(f, c);
      RunRoute(*route, f, c);
    };
    app.commands.push_back(std::move(command));
  }
  app.command_help_template = models::HelpTemplate();
  return app;
}

}  // namespace tq::plugin::commands
