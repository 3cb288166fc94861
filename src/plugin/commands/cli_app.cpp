#include "plugin/commands/cli_app.h"

#include <map>
#include <string>

#include "plugin/commands/alb.h"
#include "plugin/commands/auth.h"
#include "plugin/commands/cluster.h"
#include "plugin/commands/event.h"
#include "plugin/commands/init.h"
#include "plugin/commands/resource.h"
#include "plugin/commands/worker.h"
#include "plugin/models/cli_commands.h"
#include "plugin/models/help_template.h"

namespace tq::plugin::commands {

namespace {

template <typename Handler>
sdk::cli::Action HandlerAction(sdk::plugin::PluginContext& context, sdk::terminal::UI& ui) {
  return [&context, &ui](sdk::cli::Context& c) { Handler(ui, context).Run(c); };
}

std::map<std::string, sdk::cli::Action> HandlerMap(sdk::plugin::PluginContext& context,
                                                   sdk::terminal::UI& ui) {
  sdk::cli::Action cluster = HandlerAction<Cluster>(context, ui);
  sdk::cli::Action worker = HandlerAction<Worker>(context, ui);
  sdk::cli::Action resource = HandlerAction<Resource>(context, ui);
  sdk::cli::Action auth = HandlerAction<Auth>(context, ui);
  sdk::cli::Action init = HandlerAction<Init>(context, ui);
  sdk::cli::Action event = HandlerAction<Event>(context, ui);
  sdk::cli::Action alb = HandlerAction<Alb>(context, ui);
  return {
      {"cluster-create", cluster},
      {"cluster-config", cluster},
      {"cluster-get", cluster},
      {"clusters", cluster},
      {"cluster-rm", cluster},
      {"cluster-subnet-create", cluster},
      {"cluster-subnet-add", cluster},
      {"cluster-user-subnet-add", cluster},
      {"cluster-user-subnet-rm", cluster},
      {"cluster-update", cluster},
      {"logging-config-get", cluster},
      {"logging-config-update", cluster},
      {"logging-config-rm", cluster},
      {"logging-config-create", cluster},
      {"kube-versions", cluster},
      {"worker-add", worker},
      {"workers", worker},
      {"worker-get", worker},
      {"worker-reboot", worker},
      {"worker-reload", worker},
      {"worker-rm", worker},
      {"worker-update", worker},
      {"cluster-service-bind", resource},
      {"cluster-services", resource},
      {"cluster-service-unbind", resource},
      {"locations", resource},
      {"machine-types", resource},
      {"vlans", resource},
      {"subnets", resource},
      {"messages", resource},
      {"api", auth},
      {"api-key-reset", auth},
      {"credentials-set", auth},
      {"credentials-unset", auth},
      {"region-set", auth},
      {"regions", auth},
      {"region", auth},
      {"init", init},
      {"webhook-create", event},
      {"alb-types", alb},
      {"albs", alb},
      {"alb-get", alb},
      {"alb-configure", alb},
  };
}

}  // namespace

sdk::cli::App GetCLIApp(sdk::plugin::PluginContext& context, sdk::terminal::UI& ui) {
  sdk::cli::App app;
  app.name = "corvel tq";
  std::map<std::string, sdk::cli::Action> handlers = HandlerMap(context, ui);
  for (const sdk::cli::Command& entry : models::CLICommands()) {
    sdk::cli::AppCommand command;
    command.command.name = entry.name;
    command.command.usage = entry.usage;
    command.command.description = entry.description;
    command.command.flags = entry.flags;
    auto handler = handlers.find(entry.name);
    if (handler != handlers.end()) command.action = handler->second;
    app.commands.push_back(std::move(command));
  }
  app.command_help_template = models::HelpTemplate();
  return app;
}

}  // namespace tq::plugin::commands
