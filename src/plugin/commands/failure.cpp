#include "plugin/commands/failure.h"

#include "model/error_response.h"
#include "plugin/models/help_template.h"
#include "sdk/cli/help.h"
#include "sdk/plugin/command_stop.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands {

namespace {

[[noreturn]] void StopCommand() {
  throw sdk::plugin::CommandStop{};
}

}  // namespace

void FailWithUsage(const sdk::cli::Context& c, sdk::terminal::UI& ui) {
  ui.Say("%s", {sdk::terminal::FailureColor("FAILED")});
  ui.Say("Incorrect Usage.\n");
  (void)sdk::cli::PrintCommandHelp(ui.Writer(), models::HelpTemplate(), c.command());
  StopCommand();
}

void FailWithError(const Error& error, sdk::terminal::UI& ui) {
  sdk::trace::Log({"Failing with error: " + error.message});
  ui.Say("%s", {sdk::terminal::FailureColor("FAILED")});
  if (const std::optional<ServiceErrorRecord>& record = error.record) {
    FailWithErrorResponse(record->incident_id, record->code, record->description,
                          record->recovery_cli, record->recovery_ui, record->type, ui);
  } else {
    // Handed over as a value: a percent sign in the message is printed as it is.
    ui.Say("%s\n", {error.message});
  }
  StopCommand();
}

void FailWithError(const std::string& message, sdk::terminal::UI& ui) {
  FailWithError(MakeError(message), ui);
}

void FailAsSaid() {
  throw sdk::plugin::CommandStop{Outcome::kCommandFailed, /*blank_line=*/false};
}

void StopInterrupted() {
  throw sdk::plugin::CommandStop{Outcome::kInterrupted, /*blank_line=*/false};
}

void FailWithErrorResponse(const std::string& incident_id, const std::string& code,
                           const std::string& description, const std::string& recovery_cli,
                           const std::string& recovery_ui, const std::string& type,
                           sdk::terminal::UI& ui) {
  model::ErrorResponse record{incident_id, code, description, recovery_cli, recovery_ui, type};
  std::map<std::string, std::string> values;
  WalkStruct(record, &values);
  if (!values["recoveryCLI"].empty()) {
    ui.Say("\n%s  %s (%s)", {values["description"], values["recoveryCLI"], values["code"]});
  } else {
    ui.Say("\n%s (%s)", {values["description"], values["code"]});
  }
  ui.Say("Incident ID: %s", {values["incidentID"]});
}

void WalkStruct(const model::ErrorResponse& record, std::map<std::string, std::string>* values) {
  (*values)["incidentID"] = record.req_id;
  (*values)["code"] = record.id;
  (*values)["description"] = record.err;
  (*values)["recoveryCLI"] = record.recovery_cli;
  (*values)["recoveryUI"] = record.recovery_ui;
  (*values)["type"] = record.type;
}

}  // namespace tq::plugin::commands
