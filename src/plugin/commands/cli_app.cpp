/*
 * Builds the command-line application from the command rows: each row's name, usage, description
 * and flags are copied into a command whose action passes the row to RunGroup.
 */
#include "plugin/commands/cli_app.h"

#include "plugin/commands/registry.h"
#include "plugin/models/cli_commands.h"
#include "plugin/models/help_template.h"

namespace tq::plugin::commands {

sdk::cli::App GetCLIApp(Factory& f) {
  sdk::cli::App app;
  app.name = "corvel tq";
  for (const CommandRow* row : models::RowsByName()) {
    sdk::cli::AppCommand command;
    command.command.name = row->command.name;
    command.command.usage = row->command.usage;
    command.command.description = row->command.description;
    command.command.flags = row->command.flags;
    // The row pointer is captured by value because the loop variable is gone by the time the
    // action runs.
    command.action = [row, &f](sdk::cli::Context& c) { RunGroup(*row, f, c); };
    app.commands.push_back(std::move(command));
  }
  app.command_help_template = models::HelpTemplate();
  return app;
}

}  // namespace tq::plugin::commands
