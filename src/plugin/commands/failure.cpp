#include "plugin/commands/failure.h"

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
  // A host file that cannot be written (renewed tokens, say) ends the command with its text
  // alone, as the host CLI's own configuration errors read.
  if (error.kind == ErrorKind::kConfiguration) {
    ui.Say("%s", {error.message});
    FailAsSaid();
  }
  ui.Say("%s", {sdk::terminal::FailureColor("FAILED")});
  if (error.record) {
    FailWithErrorResponse(*error.record, ui);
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

void FailWithErrorResponse(const ServiceErrorRecord& record, sdk::terminal::UI& ui) {
  if (!record.recovery_cli.empty()) {
    ui.Say("\n%s  %s (%s)", {record.description, record.recovery_cli, record.code});
  } else {
    ui.Say("\n%s (%s)", {record.description, record.code});
  }
  ui.Say("Incident ID: %s", {record.incident_id});
}

}  // namespace tq::plugin::commands
