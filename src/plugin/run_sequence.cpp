#include "plugin/run_sequence.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

#include "plugin/commands/cli_app.h"
#include "plugin/commands/endpoint_validation.h"
#include "plugin/commands/flags.h"
#include "plugin/commands/helpers.h"
#include "plugin/models/help_template.h"
#include "plugin/resources/config.h"
#include "plugin/resources/settings.h"
#include "plugin/tq_plugin.h"
#include "plugin/update_reminder.h"
#include "plugin/user_messages.h"
#include "sdk/cli/app.h"
#include "sdk/descriptor.h"
#include "sdk/encoding/json_parse.h"
#include "sdk/plugin/command_stop.h"
#include "sdk/rest/retry.h"
#include "sdk/terminal/neutralise.h"
#include "sdk/terminal/standard_output.h"
#include "sdk/trace/stream_logger.h"
#include "sdk/trace/trace.h"

namespace tq::plugin {

namespace {

void OpenTrace(const sdk::plugin::PluginContext& context) {
  const char* env = std::getenv("CORVEL_TRACE");
  std::string setting = env != nullptr && *env != '\0' ? env : context.Trace();
  sdk::trace::SetLogger(sdk::trace::NewLogger(setting));
}

void AutoInit(commands::Factory& factory) {
  sdk::plugin::PluginContext& context = factory.context;
  sdk::terminal::UI& ui = factory.ui;
  sdk::plugin::PluginConfig& config = context.PluginConfig();
  sdk::trace::Logf("Performing auto-init");
  if (commands::IsNewLogin(context)) {
    // Left unwritten, the next command would take the last login's endpoint or region
    // for this one's without a word.
    if (MaybeError err = resources::SetConfig(resources::ManualInitKey, "false", config))
      commands::FailWithError(*err, ui);
    sdk::trace::Logf("New login");
    if (config.Get(resources::RegionKey)) {
      if (MaybeError err = config.Erase(resources::RegionKey)) commands::FailWithError(*err, ui);
    }
    sdk::trace::Log({"unsetting the stored region as its a new login"});
  }
  std::string endpoint;
  bool insecure = false;
  if (commands::IsInit(context)) {
    endpoint = resources::GetConfigWithDefault(resources::OstrelEndpointKey, "", config);
    sdk::trace::Logf("Retained endpoint: %s", {endpoint});
    if (endpoint == resources::OstrelEndpointKey) endpoint.clear();
    insecure = true;
  }
  sdk::trace::Logf("Validate endpoint: %s", {endpoint});
  // A retained endpoint outlives a failed check: one dropped answer must not move the
  // user to the default endpoint.
  commands::ValidateOstrelEndpoint(context, *factory.http, ui, endpoint, insecure,
                                   /*silent=*/true, /*retained=*/!endpoint.empty());
}

void ShowNotes(commands::Factory& factory, const commands::SharedSwitches& switches,
               std::ostream& err) {
  if (switches.quiet) return;
  // With --json standard output must hold nothing but the JSON, so the notes go to the
  // error stream, still shown and remembered as shown.
  std::unique_ptr<sdk::terminal::UI> err_ui;
  if (switches.json) err_ui = sdk::terminal::NewUI(std::cin, err);
  sdk::terminal::UI& notes = err_ui ? *err_ui : factory.ui;
  CheckMessages(factory.context, *factory.http, notes);
  CheckPluginVersion(factory.context, *factory.http, notes);
}

Outcome RunCommand(sdk::plugin::PluginContext& context, const std::vector<std::string>& args,
                   const commands::SharedSwitches& switches, sdk::terminal::UI& ui,
                   std::ostream& err, std::ostream* result, sdk::rest::HTTPClient& http,
                   bool terminal) {
  commands::Factory factory{ui, context};
  factory.http = &http;
  factory.result = result;
  factory.terminal = terminal;
  sdk::cli::App app = commands::GetCLIApp(factory);
  app.command_help_template = models::HelpTemplate();
  std::vector<std::string> line{"kube"};
  line.insert(line.end(), args.begin(), args.end());
  sdk::cli::ParsedLine parsed = sdk::cli::ParseLine(app, line);
  const bool runs = parsed.kind == sdk::cli::ParsedLine::Kind::kRun;
  // Everything below the parser reads the settings; a store that cannot be read stops the
  // run before any of it. Help, a usage report and an unknown name with `-s` read none.
  if (runs || !switches.quiet) {
    if (MaybeError load = context.PluginConfig().Load())
      return RecoverFromFailure(load->message, ui.Writer());
  }
  // Help, a usage report and an unknown name talk to no service, so they must not fail
  // where the service cannot be reached.
  if (runs && args[0] != "init") AutoInit(factory);
  ShowNotes(factory, switches, err);
  Outcome outcome = sdk::cli::RunLine(app, std::move(parsed), ui.Writer(), err);
  ui.Writer().flush();
  return outcome;
}

}  // namespace

Outcome RecoverFromStop(const sdk::plugin::CommandStop& stop, std::ostream& out) {
  if (stop.blank_line) out << "\n";
  out.flush();
  return stop.outcome;
}

Outcome RecoverFromFailure(const std::string& text, std::ostream& out) {
  out << sdk::terminal::Neutralise(text) << "\n";
  out.flush();
  return Outcome::kCommandFailed;
}

Outcome RunSequence(sdk::plugin::PluginContext& context, const std::vector<std::string>& args,
                    sdk::terminal::UI* ui, std::ostream* err, sdk::rest::HTTPClient* http) {
  sdk::rest::HTTPClient transport;
  sdk::rest::RetryingHTTPClient retrying(transport);
  retrying.retries = resources::GetRetries();
  retrying.budget = std::chrono::seconds(resources::GetResourceTimeout());
  std::unique_ptr<sdk::terminal::UI> std_ui;
  // A shell evaluates the output of a line with `--export`: then only the export line may
  // reach standard output, whatever fails before it.
  const commands::SharedSwitches switches = commands::ReadSharedSwitches(args);
  const bool export_line = ui == nullptr && switches.export_line;
  // Only the standard UI writes to standard output, where a wait may keep one line.
  const bool terminal = ui == nullptr && !export_line && sdk::terminal::StandardOutputIsTerminal();
  std::ostream& fallback = export_line ? std::cerr : std::cout;
  Outcome outcome = Outcome::kDone;
  try {
    OpenTrace(context);
    if (ui == nullptr) {
      std_ui = export_line ? sdk::terminal::NewUI(std::cin, std::cerr, sdk::kStandardInput)
                           : sdk::terminal::NewStdUI();
      ui = std_ui.get();
    }
    outcome = RunCommand(context, args, switches, *ui, err != nullptr ? *err : std::cerr,
                         export_line ? &std::cout : nullptr, http != nullptr ? *http : retrying,
                         terminal);
  } catch (const sdk::plugin::CommandStop& stop) {
    outcome = RecoverFromStop(stop, ui != nullptr ? ui->Writer() : fallback);
  } catch (const std::exception& e) {
    // A library's tag such as "[json.exception.type_error.316]" means nothing to the user.
    outcome = RecoverFromFailure(JSONExceptionText(e), ui != nullptr ? ui->Writer() : fallback);
  }
  // The trace has nowhere left to report a failed close.
  (void)sdk::trace::CloseLogger();
  return outcome;
}

Outcome TqPlugin::Run(sdk::plugin::PluginContext& context, const std::vector<std::string>& args) {
  return RunSequence(context, args);
}

}  // namespace tq::plugin
