// The log forwarding commands: logging-config-get, logging-config-create,
// logging-config-update and logging-config-rm.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "model/logging_config.h"
#include "plugin/commands/cluster/cluster.h"
#include "plugin/commands/helpers.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/strings.h"
#include "sdk/terminal/color.h"

namespace tq::plugin::commands::cluster {

namespace {

using sdk::terminal::EntityNameColor;

// Shows, writes and removes a cluster's log forwarding configurations, which come in two kinds:
// those of a namespace and those of another log source, named by ID. The kind picks the table
// layout, and for creation and removal also the endpoint call. Create and update fill a
// configuration from the flags, add the syslog target once the protocol is known, send it, and
// print what the service returned.
constexpr char kNamespaces[] = "namespaces";
constexpr int kSyslogPort = 514;
// A string rather than a literal: assigning the literal trips a false -Wrestrict in GCC 12.
const std::string kAllNamespaces = "*";

// The cluster argument; every logging command needs one before anything else.
const std::string& ClusterArg(const Invocation& in) {
  // The usage failure must not return, because the first argument is read on the next line.
  if (in.c.Args().empty()) FailWithUsage(in.c, in.f.ui);
  return in.c.Args()[0];
}

// An optional text flag without surrounding white space (empty when not given).
std::string OptionalString(Invocation& in, TextFlag flag) {
  return GetRequiredString(in, flag, std::string());
}

bool IsNamespaceConfig(const model::NamespaceConfig& config) {
  // A configuration without a log source counts as a namespace one, so both spellings land in the
  // same table.
  return config.log_source.empty() || config.log_source == kNamespaces;
}

// The columns must keep the order in which AddNamespaceRow adds its cells.
std::unique_ptr<sdk::terminal::Table> NamespaceTable(sdk::terminal::UI& ui) {
  return ui.Table({"Namespace", "Host", "Port", "Protocol"});
}

// The columns must keep the order in which AddLogSourceRow adds its cells. Unlike the namespace
// layout it shows the ID, which update and removal need for this kind.
std::unique_ptr<sdk::terminal::Table> LogSourceTable(sdk::terminal::UI& ui) {
  return ui.Table({"Id", "Source", "Host", "Port", "Protocol", "Paths"});
}

void AddNamespaceRow(sdk::terminal::Table& table, const model::LoggingConfigExtension& stored) {
  const model::NamespaceConfig& c = stored.config;
  table.Add({GetDisplayParameter(c.namespace_name), GetDisplayParameter(c.hostname),
             std::to_string(c.port), GetDisplayParameter(c.logging_type)});
}

void AddLogSourceRow(sdk::terminal::Table& table, const model::LoggingConfigExtension& stored) {
  const model::NamespaceConfig& c = stored.config;
  std::string paths;
  // Joins the paths into one cell: "/a" and "/b" become "/a,/b". The paths come from the stored
  // record, not from the configuration inside it.
  for (const std::string& path : stored.paths) {
    if (!paths.empty()) paths += ",";
    paths += path;
  }
  table.Add({GetDisplayParameter(c.id), GetDisplayParameter(c.log_source),
             GetDisplayParameter(c.hostname), std::to_string(c.port),
             GetDisplayParameter(c.logging_type), GetDisplayParameter(paths)});
}

// The configuration the service stored, in the layout of its kind.
void PrintOne(sdk::terminal::UI& ui, const model::LoggingConfigExtension& stored) {
  std::unique_ptr<sdk::terminal::Table> table;
  if (IsNamespaceConfig(stored.config)) {
    table = NamespaceTable(ui);
    AddNamespaceRow(*table, stored);
  } else {
    table = LogSourceTable(ui);
    AddLogSourceRow(*table, stored);
  }
  table->Print();
}

// Host and port matter to syslog only; other protocols send neither.
void ReadSyslogTarget(Invocation& in, model::NamespaceConfig* config) {
  // Matches lower case only, so callers must lower the protocol and store it before calling:
  // "SYSLOG" has to arrive as "syslog".
  if (config->logging_type != "syslog") return;
  // No fallback is passed, in contrast to OptionalString, which makes the host mandatory for
  // syslog.
  config->hostname = GetRequiredString(in, flag::kHostname, std::nullopt);
  config->port = in.Get(flag::kPort);
  // A port of 0 stands for "not given" and becomes 514.
  if (config->port == 0) config->port = kSyslogPort;
}

}  // namespace

void LoggingConfigGet(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const std::string& cluster = ClusterArg(in);
  // Compared exactly as typed below; an empty filter lets both kinds through.
  std::string filter = OptionalString(in, flag::kLogSource);

  ui.Say("Retrieving cluster %s logging configurations...", {EntityNameColor(cluster)});
  auto configs = in.endpoint.GetLoggingConfig(cluster);
  if (!configs) FailWithError(configs.error(), ui);
  ui.Ok();

  // Both tables exist before the loop, so one pass can sort the configurations into them.
  std::unique_ptr<sdk::terminal::Table> namespaces = NamespaceTable(ui);
  std::unique_ptr<sdk::terminal::Table> sources = LogSourceTable(ui);
  for (const model::LoggingConfigExtension& stored : *configs) {
    // With filter "namespaces", a namespace entry is taken here and the others fail both tests.
    // With filter "ingress", a namespace entry fails here and also below, as its source is empty
    // or "namespaces", while an entry whose source is "ingress" goes to the second table.
    if ((filter.empty() || filter == kNamespaces) && IsNamespaceConfig(stored.config)) {
      AddNamespaceRow(*namespaces, stored);
    } else if (filter.empty() || filter == stored.config.log_source) {
      AddLogSourceRow(*sources, stored);
    }
  }
  // Without a filter both sections are printed; "namespaces" leaves out this one, and another
  // source leaves out the one after it. A section is printed even when its table got no rows.
  if (filter != kNamespaces) {
    ui.Say("Logging Configurations");
    sources->Print();
    ui.Say("");
  }
  if (filter.empty() || filter == kNamespaces) {
    ui.Say("Container Log Namespace Configurations");
    namespaces->Print();
  }
}

void LoggingConfigCreate(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const std::string& cluster = ClusterArg(in);
  model::NamespaceConfig config;
  config.logging_type = sdk::ToLower(GetRequiredString(in, flag::kType, std::nullopt));
  config.namespace_name = OptionalString(in, flag::kNamespace);
  // A given namespace settles the source, and the log source flag is not read at all. Without a
  // namespace the source has no fallback and must be given.
  config.log_source = config.namespace_name.empty()
                          ? GetRequiredString(in, flag::kLogSource, std::nullopt)
                          : kNamespaces;
  ReadSyslogTarget(in, &config);

  ui.Say("Creating logging configuration for %s logs in cluster %s...",
         {config.log_source, EntityNameColor(cluster)});
  // The service keeps namespace configurations by namespace, so they are written in place.
  auto stored = config.log_source == kNamespaces ? in.endpoint.UpdateLoggingConfig(cluster, config)
                                                 : in.endpoint.CreateLoggingConfig(cluster, config);
  if (!stored) FailWithError(stored.error(), ui);
  ui.Ok();
  PrintOne(ui, *stored);
}

void LoggingConfigUpdate(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const std::string& cluster = ClusterArg(in);
  model::NamespaceConfig config;
  config.logging_type = sdk::ToLower(GetRequiredString(in, flag::kType, std::nullopt));
  config.id = OptionalString(in, flag::kID);
  config.namespace_name = OptionalString(in, flag::kNamespace);
  config.log_source = OptionalString(in, flag::kLogSource);

  // Without an ID only namespaces can be addressed. If the source is empty as well and no
  // namespace was named, the update applies to all of them through "*".
  if (config.id.empty()) {
    // A log-source configuration is only named by its ID.
    if (!config.log_source.empty() && config.log_source != kNamespaces) FailWithUsage(in.c, ui);
    if (config.log_source.empty() && config.namespace_name.empty()) {
      ui.Say("No namespace given, setting configuration for all namespaces.");
      config.namespace_name = kAllNamespaces;
    }
  }
  // Runs after the target checks, so a wrong combination of flags is reported before a missing
  // host.
  ReadSyslogTarget(in, &config);
  // A namespace, typed or "*", overrides a log source that was given along with it. This must come
  // after the checks above, which look at the source as the user typed it.
  if (!config.namespace_name.empty()) config.log_source = kNamespaces;

  // Names the namespace when there is one and falls back to the ID.
  ui.Say("Updating log forwarding configuration for %s in cluster %s...",
         {EntityNameColor(config.namespace_name.empty() ? config.id : config.namespace_name),
          EntityNameColor(cluster)});
  auto stored = in.endpoint.UpdateLoggingConfig(cluster, config);
  if (!stored) FailWithError(stored.error(), ui);
  ui.Ok();
  PrintOne(ui, *stored);
}

void LoggingConfigRm(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const std::string& cluster = ClusterArg(in);
  std::string namespace_name = OptionalString(in, flag::kNamespace);
  std::string id = OptionalString(in, flag::kID);

  // The namespace takes precedence: when both are given, the ID is ignored.
  if (!namespace_name.empty()) {
    ui.Say("Deleting log forwarding configuration for %s in cluster %s...",
           {EntityNameColor(namespace_name), EntityNameColor(cluster)});
    if (MaybeError err = in.endpoint.DeleteNamespaceLoggingConfig(cluster, namespace_name)) {
      FailWithError(*err, ui);
    }
  } else {
    // Tested only on this branch, so the error means that neither of the two was given.
    if (id.empty()) {
      FailWithError(Sprintf("Parameter --%s or --%s is required", {"namespace", "id"}), ui);
    }
    ui.Say("Deleting logging configuration %s in cluster %s...",
           {EntityNameColor(id), EntityNameColor(cluster)});
    if (MaybeError err = in.endpoint.DeleteLoggingConfig(cluster, id)) {
      FailWithError(*err, ui);
    }
  }
  // Reached only after a successful removal, since both error paths end the command.
  ui.Ok();
}

}  // namespace tq::plugin::commands::cluster
