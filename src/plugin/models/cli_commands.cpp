#include "plugin/models/cli_commands.h"

#include <algorithm>
#include <string>

#include "plugin/i18n/i18n.h"
#include "plugin/resources/settings.h"
#include "sdk/encoding/sprintf.h"

namespace tq::plugin::models {
namespace {

using sdk::cli::Command;
using sdk::cli::Flag;
using sdk::cli::FlagKind;

const char kNamespace[] = "tq";

const char kNoMessages[] = "Do not show message of the day or update reminder";
// The ALB commands have their own identifier for the same flag.
const char kNoMessagesAlb[] = "Do not show message of the day or update reminders.";
const char kJSON[] = "Format output in JSON";
const char kWorkers[] = "The number of cluster worker nodes. Defaults to {{.WorkerNum}}";
const char kHardware[] =
    "The level of hardware isolation for your worker node. Use ‘dedicated’ to have available "
    "physical resources dedicated to you only, or ‘shared’ to allow physical resources to be "
    "shared with other Nuvari customers. For Nuvari Cloud Public accounts, the default value "
    "is shared. For Nuvari Cloud Dedicated accounts, dedicated is the only available option.";
const char kYAMLFile[] = "YAML flag option";
const char kInsecure[] = "Allow insecure http connection";
const char kLogType[] =
    "The log forwarding protocol that you want to use. Only syslog is supported for namespace "
    "configurations because nuvari is already supported by default. For all other logging "
    "configurations both nuvari and syslog are supported.";
const char kLogNamespace[] =
    "The namespace to which you want to apply the log forwarding configuration. Only use this "
    "flag if you do not specify a log source. If you do not specify a namespace, then all "
    "namespaces will use this configuration.";

// Names the formatted usage lines and descriptions are made from.
const char kLoggingConfigGet[] = "logging-config-get";
const char kLoggingConfigUpdate[] = "logging-config-update";
const char kLoggingConfigCreate[] = "logging-config-create";
const char kLoggingConfigRm[] = "logging-config-rm";
const char kAlbTypes[] = "alb-types";
const char kAlbs[] = "albs";
const char kAlbGet[] = "alb-get";
const char kIDFlag[] = "id";
const char kLogSourceFlag[] = "logsource";
const char kTypeFlag[] = "type";
const char kHostnameFlag[] = "hostname";
const char kPortFlag[] = "port";
const char kNamespaceFlag[] = "namespace, n";
const char kClusterFlag[] = "cluster";
const char kAlbIDFlag[] = "albID";

Flag Switch(const std::string& name, const std::string& id) {
  return {name, FlagKind::kSwitch, i18n::T(id)};
}

Flag Text(const std::string& name, const std::string& id) {
  return {name, FlagKind::kText, i18n::T(id)};
}

Flag Int(const std::string& name, const std::string& id) {
  return {name, FlagKind::kInt, i18n::T(id)};
}

Flag Workers() {
  return {"workers", FlagKind::kText,
          i18n::T(kWorkers, {{"WorkerNum", std::to_string(resources::DefaultWorkerNum)}})};
}

Flag AlbID() {
  return Text(
      kAlbIDFlag,
      Sprintf("The ALB ID. To see available ALB IDs, run cv tq %s --%s <cluster id or name>.",
              {kAlbs, kClusterFlag}));
}

Command Entry(const std::string& name, const std::string& description, const std::string& usage,
              std::vector<Flag> flags = {}) {
  Command c;
  c.name = name;
  c.usage = usage;
  c.description = i18n::T(description);
  c.category = kNamespace;
  c.flags = std::move(flags);
  return c;
}

// Entries of the host session, cluster and worker commands.
void AddClusterAndWorkerCommands(std::vector<Command>& out) {
  out.push_back(Entry("api", "View or set the API endpoint and API version for the service",
                      "cv tq api <service api endpoint>",
                      {Switch("insecure", kInsecure),
                       Switch("skip-ssl-validation", "Allow insecure SSL certificate"),
                       Text("api-version", "The API version of the service that you want to use"),
                       Switch("s", kNoMessages)}));
  out.push_back(
      Entry("init", "Initialize the Nuvari Cloud Tessaro plugin and get authentication tokens",
            "cv tq init",
            {Text("host", "The API endpoint for the service"),
             Text("u", "The Nuvari Cloud user ID"), Text("p", "The Nuvari Cloud password"),
             Switch("insecure", kInsecure), Switch("s", kNoMessages)}));
  out.push_back(
      Entry("region-set", "Set the desired region for the Nuvari Tessaro plugin",
            "cv tq region-set\n\t\t\tPresents a dialog to choose a region\n\t\t\tOptional "
            "Usage: cv tq region <region>"));
  out.push_back(
      Entry("regions", "Displays a list of available regions to target.", "cv tq regions"));
  out.push_back(Entry("region", "Displays the currently targeted region", "cv tq region"));
  out.push_back(Entry(
      "cluster-create", "Create a cluster. The account will be charged for standard clusters",
      "Lite cluster: cv tq cluster-create --name <name> [--kube-version <kube version>]\n\t     "
      "Standard cluster: cv tq cluster-create --name <name> [--kube-version <kube version>] "
      "--location <location id> --machine-type <machine type> --private-vlan <private vlan id> "
      "--public-vlan <public vlan id> --workers <number of workers>,\n\t     Standard cluster: cv "
      "tq cluster-create --file <filename>\n\t     Nuvari Cloud Dedicated account: cv tq "
      "cluster-create --name <name> [--kube-version <kube version>] --machine-type <machine "
      "type> --workers <number of workers>",
      {Text("name", "The name of the cluster"),
       Text("kube-version",
            "The desired Kubernetes version of the created cluster. If present, at least "
            "major.minor must be specified. To see available versions, run cv tq kube-versions."),
       Text("location",
            "The location where you want to create the cluster. To see available locations, run "
            "cv tq locations. The locations that are available to you depend on the Nuvari Cloud "
            "region you are logged in to. For Nuvari Cloud Dedicated accounts, do not specify "
            "this option. The location is pre-selected based on the location of the Nuvari Cloud "
            "infrastructure for the Dedicated instance."),
       Text("public-vlan",
            "The ID of the public VLAN. To see available VLANs, run cv tq vlans <location>. If "
            "you do not have a public VLAN yet, do not specify this option because a public VLAN "
            "is automatically created for you. For Nuvari Cloud Dedicated accounts, do not "
            "specify this option. The public VLAN is preconfigured by Nuvari for you."),
       Text("private-vlan",
            "The ID of the private VLAN. To see available VLANs, run cv tq vlans <location>. If "
            "you do not have a private VLAN yet, do not specify this option because a private "
            "VLAN is automatically created for you. For Nuvari Cloud Dedicated accounts, do not "
            "specify this option. The private VLAN is preconfigured by Nuvari."),
       Workers(),
       Text("machine-type",
            "The machine type of the worker node. To see available machine types, run cv tq "
            "machine-types <location> (for public Nuvari Cloud accounts) or cv tq machine-types "
            "(for dedicated Nuvari Cloud accounts)"),
       Text("hardware", kHardware), Switch("no-subnet", "cluster-create no-subnet flag"),
       Switch("s", kNoMessages), Text("file", kYAMLFile)}));
  out.push_back(
      Entry("cluster-config",
            "Download the Kubernetes configuration files and certificates to connect to "
            "your cluster by using kubectl commands",
            "cv tq cluster-config <cluster name or id>",
            {Switch("admin", "Retrieve admin certs and pem keys"),
             Switch("yaml", "Format output in YAML"),
             Switch("export", "Retrieve environment variables only"), Switch("s", kNoMessages)}));
  out.push_back(Entry("cluster-get", "View details for a cluster",
                      "cv tq cluster-get <cluster name or id>",
                      {Switch("showResources", "Show more resources."), Switch("s", kNoMessages),
                       Switch("json", kJSON)}));
  out.push_back(Entry("clusters", "List all clusters in your Nuvari Cloud account",
                      "cv tq clusters", {Switch("s", kNoMessages), Switch("json", kJSON)}));
  out.push_back(Entry("cluster-rm",
                      "Remove a cluster from your Nuvari Cloud account. When you delete a "
                      "cluster, all worker nodes, apps, and containers are permanently deleted. "
                      "This action cannot be undone",
                      "cv tq cluster-rm <cluster name or id>",
                      {Switch("f", "Force the removal of a cluster with no user prompts"),
                       Switch("s", kNoMessages)}));
  out.push_back(Entry("cluster-service-bind",
                      "Add an Nuvari Cloud infrastructure service to a cluster and bind it to a "
                      "Kubernetes namespace",
                      "cv tq cluster-service-bind <cluster name or id> <Kubernetes namespace> "
                      "<service instance name or ID>",
                      {Switch("s", kNoMessages)}));
  out.push_back(Entry("cluster-service-unbind",
                      "Remove an Nuvari Cloud infrastructure service from a cluster and unbind it "
                      "from a Kubernetes namespace",
                      "cv tq cluster-service-unbind <cluster name or id> <Kubernetes namespace> "
                      "<service instance name or ID>",
                      {Switch("s", kNoMessages)}));
  out.push_back(Entry("cluster-services", "List services bound to a Kubernetes namespace",
                      "cv tq cluster-services <cluster name or id>",
                      {Text(kNamespaceFlag, "The kubernetes namespace"),
                       Switch("all-namespaces", "Include all kubernetes namespaces"),
                       Switch("s", kNoMessages), Switch("json", kJSON)}));
  out.push_back(Entry(
      "cluster-update", "Update Kubernetes API to latest version",
      "cv tq cluster-update <cluster name or id> [--kube-version <kube version>]",
      {Text("kube-version",
            "The desired Kubernetes version of the cluster. If present, at least major.minor "
            "must be specified. To see available versions, run cv tq kube-versions."),
       Switch("force-update",
              "Attempt the update even if the change is greater than two minor versions."),
       Switch("f", "Force the cluster update with no user prompts"), Switch("s", kNoMessages)}));
  out.push_back(Entry("kube-versions", "List supported kube-versions", "cv tq kube-versions",
                      {Switch("s", kNoMessages), Switch("json", kJSON)}));
  out.push_back(Entry(
      "worker-add", "Add a worker node to a cluster. The account will be charged",
      "To standard clusters: cv tq worker-add --cluster <cluster name or id> --workers <number of "
      "workers to add> --machine-type <Machine type> --public-vlan <Public VLAN ID> "
      "--private-vlan <Private VLAN ID> --hardware <dedicated or shared>\n       To standard "
      "clusters: cv tq worker-add --file <filename>\n       To Nuvari Cloud Dedicated accounts: "
      "cv tq worker-add --cluster <cluster name or id> --workers <number of workers to add> "
      "--machine-type <Machine type>",
      {Text("cluster", "The name of the cluster"), Workers(),
       Text("public-vlan",
            "The ID of the public VLAN. To see available VLANs, run cv tq vlans <location>. For "
            "Nuvari Cloud Dedicated accounts, do not specify this option. The public VLAN is "
            "preconfigured by Nuvari."),
       Text("private-vlan",
            "The ID of the private VLAN. To see available VLANs, run cv tq vlans <location>. For "
            "Nuvari Cloud Dedicated accounts, do not specify this option. The private VLAN is "
            "preconfigured by Nuvari."),
       Text("machine-type",
            "The machine type of the worker node. To see available machine types, run cv tq "
            "machine-types <location>"),
       Text("hardware", kHardware), Switch("s", kNoMessages), Text("file", kYAMLFile)}));
  out.push_back(Entry("workers", "List all worker nodes in an existing cluster",
                      "cv tq workers <cluster name or id>",
                      {Switch("s", kNoMessages), Switch("json", kJSON)}));
  out.push_back(Entry("worker-get", "View details of a worker node",
                      "cv tq worker-get <id of worker>",
                      {Switch("s", kNoMessages), Switch("json", kJSON)}));
  out.push_back(Entry(
      "worker-reboot", "Restart a worker node for a cluster",
      "cv tq worker-reboot <cluster name or id> <worker1 id> [worker2 id ..]",
      {Switch("f", "Force the restart of a worker node with no user prompts"),
       Switch("hard",
              "Force a hard restart of a worker node by cutting off power to the node. Use this "
              "option if the worker node is unresponsive or the worker node has a Docker hang"),
       Switch("s", kNoMessages)}));
  out.push_back(Entry("worker-reload",
                      "Destroy the data on a worker and reinstall Kubernetes on the worker node. "
                      "This action cannot be undone",
                      "cv tq worker-reload <cluster name or id> <worker1 id> [worker2 id..]",
                      {Switch("f", "Force the reload of a worker node with no user prompts"),
                       Switch("s", kNoMessages)}));
  out.push_back(Entry("worker-rm", "Remove worker nodes from an existing cluster",
                      "cv tq worker-rm <cluster name or id> <worker1 id> [worker2 id..]",
                      {Switch("f", "Force the removal of a worker node with no user prompts"),
                       Switch("s", kNoMessages)}));
  out.push_back(Entry("worker-update", "Update worker nodes to a new Kubernetes patch version",
                      "cv tq worker-update <cluster name or id> <worker1 id> [worker2 id..]",
                      {Switch("f", "Force the update of a worker node with no user prompts")}));
}

// Entries of the infrastructure, subnet, webhook and credential commands.
void AddInfrastructureAndAccountCommands(std::vector<Command>& out) {
  out.push_back(Entry("locations", "List available locations", "cv tq locations",
                      {Switch("s", kNoMessages), Switch("json", kJSON)}));
  out.push_back(Entry("machine-types",
                      "List available machine types for a location. A machine type determines "
                      "the number of CPUs, the amount of memory, and disk space that is available "
                      "to the worker node",
                      "cv tq machine-types <location>,\n   Nuvari Cloud Dedicated: cv tq "
                      "machine-types",
                      {Switch("s", kNoMessages), Switch("json", kJSON)}));
  out.push_back(Entry("vlans", "List available public and private VLANs for a location",
                      "cv tq vlans <location>,\n\t Nuvari Cloud Dedicated: cv tq vlans",
                      {Switch("s", kNoMessages), Switch("json", kJSON)}));
  out.push_back(Entry("subnets",
                      "List available portable subnets in your Nuvari Cloud infrastructure account",
                      "cv tq subnets", {Switch("s", kNoMessages), Switch("json", kJSON)}));
  out.push_back(Entry("messages", "View the current user messages", "cv tq messages"));
  out.push_back(Entry("cluster-subnet-create",
                      "Create a portable subnet under your public or private vlan and make it "
                      "available to a cluster",
                      "cv tq cluster-subnet-create <cluster name or id> <size: 8, 16, 32 or 64> "
                      "<private or public vlan id>",
                      {Switch("s", kNoMessages)}));
  out.push_back(Entry("cluster-subnet-add",
                      "Make an existing portable subnet in your Nuvari Cloud infrastructure "
                      "account available to a cluster",
                      "cv tq cluster-subnet-add <cluster name or id> <subnet id>",
                      {Switch("s", kNoMessages)}));
  out.push_back(
      Entry("cluster-user-subnet-add",
            "Make your own portable subnet in your private VLAN available to a cluster",
            "cv tq cluster-user-subnet-add <cluster name or id> <subnet CIDR> <private VLAN>"));
  out.push_back(
      Entry("cluster-user-subnet-rm",
            "Remove your portable subnet of a private VLAN that was bound to a cluster",
            "cv tq cluster-user-subnet-rm <cluster name or id> <subnet CIDR> <private VLAN>"));
  out.push_back(
      Entry("webhook-create", "Register a webhook.",
            "cv tq webhook-create --cluster <cluster> --type <type> --url <url> --level <level>",
            {Text("cluster", "The cluster name or id"),
             Text("type", "The type of webhook that you want to use.  Only 'slack' is supported."),
             Text("url", "The webhook URL"),
             Text("level",
                  "Set the notification level. Available options are: 'Normal' or 'Warning'. The "
                  "default is 'Warning'"),
             Switch("s", kNoMessages)}));
  out.push_back(Entry("api-key-reset",
                      "Replace the API key. The API key is required to manage your clusters. To "
                      "avoid service interruptions, do not replace the API key unless your "
                      "existing key is compromised",
                      "cv tq api-key-reset", {Switch("s", kNoMessages)}));
  out.push_back(Entry(
      "credentials-set",
      "Set credentials for your Nuvari Cloud infrastructure account. These credentials allow you "
      "to access the Nuvari Cloud portfolio through your Nuvari Cloud infrastructure account",
      "cv tq credentials-set --infrastructure-username <value> --infrastructure-api-key <value>",
      {Text("infrastructure-username", "The user name of your Nuvari Cloud infrastructure account"),
       Text("infrastructure-api-key", "The API key of your Nuvari Cloud infrastructure account"),
       Switch("s", kNoMessages)}));
  out.push_back(Entry("credentials-unset",
                      "Remove credentials from your Nuvari Cloud infrastructure account. After "
                      "removing the credentials, you cannot access the Nuvari Cloud portfolio "
                      "through your Nuvari Cloud infrastructure account",
                      "cv tq credentials-unset", {Switch("s", kNoMessages)}));
}

// Entries of the log forwarding and ALB commands, whose usage lines are formatted from
// their command and flag names.
void AddLoggingAndAlbCommands(std::vector<Command>& out) {
  out.push_back(
      Entry(kLoggingConfigGet, "View log forwarding configurations for a cluster.",
            Sprintf("cv tq %s <cluster name or id> --%s <log source>",
                    {kLoggingConfigGet, kLogSourceFlag}),
            {Text(kLogSourceFlag,
                  "The kind of log source for which you want to filter. Accepted values are "
                  "namespaces, application, ingress, worker, and kubernetes.")}));
  out.push_back(Entry(
      kLoggingConfigUpdate, "Update a log forwarding configuration for a cluster.",
      Sprintf("cv tq %s <cluster name or id> --%s <logging config id> --%s <log source> --%s <log "
              "type> --%s <log collector hostname> --%s <log collector port>  or cv tq %s "
              "<cluster name or id> --%s <Namespace found in the cluster> --%s <log collector "
              "hostname> --%s <log collector port> --%s <syslog>",
              {kLoggingConfigUpdate, kIDFlag, kLogSourceFlag, kTypeFlag, kHostnameFlag, kPortFlag,
               kLoggingConfigUpdate, kNamespaceFlag, kHostnameFlag, kPortFlag, kTypeFlag}),
      {Text(kHostnameFlag, "The hostname or IP address of the log collector."),
       Int(kPortFlag,
           "The port of the log collector. If one is not specified, 514 will be used for syslog."),
       Text(kTypeFlag, kLogType), Text(kNamespaceFlag, kLogNamespace),
       Text(kIDFlag,
            "The ID of the logging configuration to which you want to apply the logging "
            "configuration to."),
       Text(kLogSourceFlag,
            "The log source for which you want to update log forwarding. Accepted values are "
            "application, worker, kubernetes, and ingress.")}));
  out.push_back(Entry(
      kLoggingConfigCreate, "Create a logging configuration",
      Sprintf("cv tq %s <cluster name or id> --%s <log source> --%s <log type> --%s <log "
              "collector hostname> --%s <log collector port> or cv tq %s <cluster name or id> "
              "--%s <namespace found in the cluster> --%s <log type> --%s <log collector "
              "hostname> --%s <log collector port>",
              {kLoggingConfigCreate, kLogSourceFlag, kTypeFlag, kHostnameFlag, kPortFlag,
               kLoggingConfigCreate, kNamespaceFlag, kTypeFlag, kHostnameFlag, kPortFlag}),
      {Text(kHostnameFlag,
            "The hostname or IP address of the log collector. This is required when you use the "
            "syslog log forwarding protocol."),
       Int(kPortFlag,
           "The port of the log collector. If you do not specify a port, then the standard port "
           "514 is used for syslog. This is required when you use the syslog log forwarding "
           "protocol."),
       Text(kTypeFlag, kLogType),
       Text(kLogSourceFlag,
            "The log source to create the logging configuration for. Values for log source are "
            "application, worker, kubernetes, and ingress."),
       Text(kNamespaceFlag, kLogNamespace)}));
  out.push_back(Entry(
      kLoggingConfigRm, "Delete a log forwarding configuration from a cluster.",
      Sprintf("cv tq %s <cluster name or id> --%s <logging configuration id> or cv tq %s <cluster "
              "name or id> --%s <Namespace found in the cluster>",
              {kLoggingConfigRm, kIDFlag, kLoggingConfigRm, kNamespaceFlag}),
      {Text(kNamespaceFlag,
            "The namespace from which you want to remove the log forwarding configuration."),
       Text(kIDFlag,
            "The logging configuration ID that you want to remove. Use this for configurations "
            "where you specified a log source other than namespace.")}));
  out.push_back(Entry(
      kAlbTypes, "List application load balancer (ALB) types that are supported in the region.",
      Sprintf("cv tq %s", {kAlbTypes}), {Switch("s", kNoMessagesAlb), Switch("json", kJSON)}));
  out.push_back(Entry(kAlbs, "List all application load balancer (ALB) ids in a cluster.",
                      Sprintf("cv tq %s --%s <cluster name or id>", {kAlbs, kClusterFlag}),
                      {Text(kClusterFlag, "Cluster ID or Name"), Switch("s", kNoMessagesAlb),
                       Switch("json", kJSON)}));
  out.push_back(Entry(kAlbGet, "View details for application load balancer (ALB) in cluster.",
                      Sprintf("cv tq %s --%s <alb id>", {kAlbGet, kAlbIDFlag}),
                      {AlbID(), Switch("s", kNoMessagesAlb), Switch("json", kJSON)}));
  out.push_back(Entry(
      "alb-configure", "Configure ALB - Enable or disable an ALB in a cluster.",
      "Enable ALB: cv tq alb-configure --albID <alb id> --enable\n\t Disable ALB: cv tq "
      "alb-configure --albID <alb id> --disable",
      {AlbID(), Switch("enable", "Enable ALB for cluster."),
       Switch("disable", "Disable ALB for cluster."),
       Text("user-ip",
            "For private ALB only. The private ALB is deployed with an IP address from a "
            "user-provided private subnet. If no IP address is provided, the ALB is deployed with "
            "a random IP address from a private subnet in the account's Nuvari Cloud."),
       Switch("s", kNoMessagesAlb)}));
}

}  // namespace

std::vector<Command> MakeCLICommands() {
  std::vector<Command> commands;
  commands.reserve(43);
  AddClusterAndWorkerCommands(commands);
  AddInfrastructureAndAccountCommands(commands);
  AddLoggingAndAlbCommands(commands);
  return commands;
}

std::vector<Command>& CLICommands() {
  static std::vector<Command> commands = MakeCLICommands();
  return commands;
}

bool NameSorter(const Command& a, const Command& b) {
  return a.name < b.name;
}

std::vector<sdk::plugin::Command> GetPluginCommandDefinition() {
  std::vector<Command>& commands = CLICommands();
  std::sort(commands.begin(), commands.end(), NameSorter);
  std::vector<sdk::plugin::Command> out;
  out.reserve(commands.size());
  for (const Command& c : commands) {
    sdk::plugin::Command m;
    m.namespace_name = c.category;
    m.name = c.name;
    m.description = c.description;
    m.usage = c.usage;
    for (const Flag& f : c.flags) m.flags.push_back({f.name, f.usage, f.kind != FlagKind::kSwitch});
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<sdk::plugin::Namespace> Namespaces() {
  return {{kNamespace, i18n::T("Plug-in for the Nuvari Cloud Tessaro")}};
}

}  // namespace tq::plugin::models
