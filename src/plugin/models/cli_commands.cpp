#include "plugin/models/cli_commands.h"

#include <algorithm>
#include <string>

#include "plugin/commands/alb/alb.h"
#include "plugin/commands/auth/auth.h"
#include "plugin/commands/cluster/cluster.h"
#include "plugin/commands/command_flags.h"
#include "plugin/commands/event/event.h"
#include "plugin/commands/init.h"
#include "plugin/commands/resource/resource.h"
#include "plugin/commands/worker/worker.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/settings.h"
#include "sdk/encoding/sprintf.h"

namespace tq::plugin::models {
namespace {

using commands::CommandRow;
using commands::Group;
using commands::RunFunction;
using sdk::cli::Command;
using sdk::cli::Flag;
using sdk::cli::FlagKind;
namespace flag = commands::flag;
namespace group = commands::group;

// Used both as the category of each row and as the name in `Namespaces`, so the commands and the
// declared namespace agree. The usage texts spell "cv tq" out themselves and do not follow a
// change here.
const char kNamespace[] = "tq";

const char kNoMessages[] = "Do not show message of the day or update reminder";
// The ALB commands have their own identifier for the same flag.
const char kNoMessagesAlb[] = "Do not show message of the day or update reminders.";
const char kJSON[] = "Format output in JSON";
const char kWait[] = "Wait until the change is complete";
// `Workers` fills the placeholder by passing a value named exactly "WorkerNum". The id goes to `T`
// with the placeholder still in it, so the catalogue entry does not depend on the default number.
const char kWorkers[] = "The number of cluster worker nodes. Defaults to {{.WorkerNum}}";
// The curly quotes belong to the message id; replacing them with plain ones would ask the
// catalogue for a different message.
const char kHardware[] =
    "The level of hardware isolation for your worker node. Use ‘dedicated’ to have available "
    "physical resources dedicated to you only, or ‘shared’ to allow physical resources to be "
    "shared with other Nuvari customers. For Nuvari Cloud Public accounts, the default value "
    "is shared. For Nuvari Cloud Dedicated accounts, dedicated is the only available option.";
const char kYAMLFile[] = "YAML flag option";
const char kInsecure[] = "Allow insecure http connection";
// Shared by the update and create rows, so both show one translation. Adjacent literals are joined
// without a separator, which is why each piece but the last ends in a space.
const char kLogType[] =
    "The log forwarding protocol that you want to use. Only syslog is supported for namespace "
    "configurations because nuvari is already supported by default. For all other logging "
    "configurations both nuvari and syslog are supported.";
// Also shared by the update and create rows. The remove row has its own text, because there the
// namespace selects what is deleted.
const char kLogNamespace[] =
    "The namespace to which you want to apply the log forwarding configuration. Only use this "
    "flag if you do not specify a log source. If you do not specify a namespace, then all "
    "namespaces will use this configuration.";

// Names the formatted usage lines and descriptions are made from.
const char kLoggingConfigGet[] = "logging-config-get";
// Like its neighbours, this name serves twice in its row, as the command's name and as an argument
// of the usage line's `Sprintf`, so a rename here reaches both.
const char kLoggingConfigUpdate[] = "logging-config-update";
const char kLoggingConfigCreate[] = "logging-config-create";
const char kLoggingConfigRm[] = "logging-config-rm";
const char kAlbTypes[] = "alb-types";
const char kAlbs[] = "albs";
const char kAlbGet[] = "alb-get";

// A switch takes no value on the command line, and `GetPluginCommandDefinition` reports it that
// way. The name comes from the handle, so the table does not repeat the flag's spelling.
Flag Switch(commands::SwitchFlag handle, const std::string& id) {
  return {std::string(handle.name), FlagKind::kSwitch, i18n::T(id)};
}

// `id` is looked up at this moment, so the flag keeps the language that was bound when its row was
// built, even after a later `SetT`.
Flag Text(commands::TextFlag handle, const std::string& id) {
  return {std::string(handle.name), FlagKind::kText, i18n::T(id)};
}

// Used for the log collector ports. The row keeps the integer kind, but the plug-in definition
// folds it together with text: both are simply flags that take a value.
Flag Int(commands::IntFlag handle, const std::string& id) {
  return {std::string(handle.name), FlagKind::kInt, i18n::T(id)};
}

// Built directly instead of through `Text`, because the description needs a value for its
// placeholder. With a default of 3, say, the English text would end in "Defaults to 3".
// `flag::kWorkers` is the flag's handle, while the unqualified `kWorkers` is the message id above.
Flag Workers() {
  return {std::string(flag::kWorkers.name), FlagKind::kText,
          i18n::T(kWorkers, {{"WorkerNum", std::to_string(resources::DefaultWorkerNum)}})};
}

// The text is formatted before it is translated, so the id given to `T` already contains "albs"
// and the name of the cluster flag. Renaming either one changes the id, and the catalogue entry
// has to follow. The `alb-get` and `alb-configure` rows share this flag.
Flag AlbID() {
  return Text(
      flag::kAlbID,
      Sprintf("The ALB ID. To see available ALB IDs, run cv tq %s --%s <cluster id or name>.",
              {kAlbs, flag::kCluster.name}));
}

// Name, description and usage are neighbouring parameters of the same type, so swapping two of
// them would still compile; the description comes before the usage. Only the description is
// translated here: name and usage go in as given, and the flags arrive with their texts already
// translated. Leaving `flags` out gives a command without any.
CommandRow Row(Group handler_group, RunFunction run, const std::string& name,
               const std::string& description, const std::string& usage,
               std::vector<Flag> flags = {}) {
  CommandRow row;
  row.command.name = name;
  row.command.usage = usage;
  row.command.description = i18n::T(description);
  row.command.category = kNamespace;
  // Taken by value, so the list built for the call is moved into the row rather than copied a
  // second time.
  row.command.flags = std::move(flags);
  row.group = handler_group;
  // Only stored: building the table runs no command.
  row.run = run;
  return row;
}

// Entries of the host session, cluster and worker commands.
void AddClusterAndWorkerCommands(std::vector<CommandRow>& out) {
  out.push_back(Row(group::kAuth, commands::auth::API, "api",
                    "View or set the API endpoint and API version for the service",
                    "cv tq api <service api endpoint>",
                    {Switch(flag::kInsecure, kInsecure),
                     Switch(flag::kSkipSSLValidation, "Allow insecure SSL certificate"),
                     Text(flag::kAPIVersion, "The API version of the service that you want to use"),
                     Switch(flag::kSilent, kNoMessages)}));
  out.push_back(Row(group::kInit, commands::RunInit, "init",
                    "Initialize the Nuvari Cloud Tessaro plugin and get authentication tokens",
                    "cv tq init",
                    {Text(flag::kHost, "The API endpoint for the service"),
                     Text(flag::kUser, "The Nuvari Cloud user ID"),
                     Text(flag::kPassword, "The Nuvari Cloud password"),
                     Switch(flag::kInsecure, kInsecure), Switch(flag::kSilent, kNoMessages)}));
  out.push_back(Row(group::kAuth, commands::auth::RegionSet, "region-set",
                    "Set the desired region for the Nuvari Tessaro plugin",
                    "cv tq region-set\n\t\t\tPresents a dialog to choose a region\n\t\t\tOptional "
                    "Usage: cv tq region <region>"));
  out.push_back(Row(group::kAuth, commands::auth::Regions, "regions",
                    "Displays a list of available regions to target.", "cv tq regions"));
  out.push_back(Row(group::kAuth, commands::auth::Region, "region",
                    "Displays the currently targeted region", "cv tq region"));
  out.push_back(Row(
      group::kCluster, commands::cluster::ClusterCreate, "cluster-create",
      "Create a cluster. The account will be charged for standard clusters",
      "Lite cluster: cv tq cluster-create --name <name> [--kube-version <kube version>]\n\t     "
      "Standard cluster: cv tq cluster-create --name <name> [--kube-version <kube version>] "
      "--location <location id> --machine-type <machine type> --private-vlan <private vlan id> "
      "--public-vlan <public vlan id> --workers <number of workers>,\n\t     Standard cluster: cv "
      "tq cluster-create --file <filename>\n\t     Nuvari Cloud Dedicated account: cv tq "
      "cluster-create --name <name> [--kube-version <kube version>] --machine-type <machine "
      "type> --workers <number of workers>",
      {Text(flag::kName, "The name of the cluster"),
       Text(flag::kKubeVersion,
            "The desired Kubernetes version of the created cluster. If present, at least "
            "major.minor must be specified. To see available versions, run cv tq kube-versions."),
       Text(flag::kLocation,
            "The location where you want to create the cluster. To see available locations, run "
            "cv tq locations. The locations that are available to you depend on the Nuvari Cloud "
            "region you are logged in to. For Nuvari Cloud Dedicated accounts, do not specify "
            "this option. The location is pre-selected based on the location of the Nuvari Cloud "
            "infrastructure for the Dedicated instance."),
       Text(flag::kPublicVLAN,
            "The ID of the public VLAN. To see available VLANs, run cv tq vlans <location>. If "
            "you do not have a public VLAN yet, do not specify this option because a public VLAN "
            "is automatically created for you. For Nuvari Cloud Dedicated accounts, do not "
            "specify this option. The public VLAN is preconfigured by Nuvari for you."),
       Text(flag::kPrivateVLAN,
            "The ID of the private VLAN. To see available VLANs, run cv tq vlans <location>. If "
            "you do not have a private VLAN yet, do not specify this option because a private "
            "VLAN is automatically created for you. For Nuvari Cloud Dedicated accounts, do not "
            "specify this option. The private VLAN is preconfigured by Nuvari."),
       Workers(),
       Text(flag::kMachineType,
            "The machine type of the worker node. To see available machine types, run cv tq "
            "machine-types <location> (for public Nuvari Cloud accounts) or cv tq machine-types "
            "(for dedicated Nuvari Cloud accounts)"),
       Text(flag::kHardware, kHardware), Switch(flag::kNoSubnet, "cluster-create no-subnet flag"),
       Switch(flag::kSilent, kNoMessages), Text(flag::kFile, kYAMLFile),
       Switch(flag::kWait, kWait)}));
  out.push_back(Row(group::kCluster, commands::cluster::ClusterConfig, "cluster-config",
                    "Download the Kubernetes configuration files and certificates to connect to "
                    "your cluster by using kubectl commands",
                    "cv tq cluster-config <cluster name or id>",
                    {Switch(flag::kAdmin, "Retrieve admin certs and pem keys"),
                     Switch(flag::kYAML, "Format output in YAML"),
                     Switch(flag::kExport, "Retrieve environment variables only"),
                     Switch(flag::kSilent, kNoMessages),
                     Switch(flag::kMerge,
                            "Add the configuration to the kubectl configuration "
                            "file and make it the current context")}));
  out.push_back(Row(group::kCluster, commands::cluster::ClusterGet, "cluster-get",
                    "View details for a cluster", "cv tq cluster-get <cluster name or id>",
                    {Switch(flag::kShowResources, "Show more resources."),
                     Switch(flag::kSilent, kNoMessages), Switch(flag::kJSON, kJSON)}));
  out.push_back(Row(group::kCluster, commands::cluster::Clusters, "clusters",
                    "List all clusters in your Nuvari Cloud account", "cv tq clusters",
                    {Switch(flag::kSilent, kNoMessages), Switch(flag::kJSON, kJSON)}));
  out.push_back(Row(group::kCluster, commands::cluster::ClusterRm, "cluster-rm",
                    "Remove a cluster from your Nuvari Cloud account. When you delete a "
                    "cluster, all worker nodes, apps, and containers are permanently deleted. "
                    "This action cannot be undone",
                    "cv tq cluster-rm <cluster name or id>",
                    {Switch(flag::kForce, "Force the removal of a cluster with no user prompts"),
                     Switch(flag::kSilent, kNoMessages), Switch(flag::kWait, kWait)}));
  out.push_back(Row(group::kResource, commands::resource::ClusterServiceBind,
                    "cluster-service-bind",
                    "Add an Nuvari Cloud infrastructure service to a cluster and bind it to a "
                    "Kubernetes namespace",
                    "cv tq cluster-service-bind <cluster name or id> <Kubernetes namespace> "
                    "<service instance name or ID>",
                    {Switch(flag::kSilent, kNoMessages)}));
  out.push_back(Row(group::kResource, commands::resource::ClusterServiceUnbind,
                    "cluster-service-unbind",
                    "Remove an Nuvari Cloud infrastructure service from a cluster and unbind it "
                    "from a Kubernetes namespace",
                    "cv tq cluster-service-unbind <cluster name or id> <Kubernetes namespace> "
                    "<service instance name or ID>",
                    {Switch(flag::kSilent, kNoMessages)}));
  out.push_back(Row(group::kResource, commands::resource::ClusterServices, "cluster-services",
                    "List services bound to a Kubernetes namespace",
                    "cv tq cluster-services <cluster name or id>",
                    {Text(flag::kNamespace, "The kubernetes namespace"),
                     Switch(flag::kAllNamespaces, "Include all kubernetes namespaces"),
                     Switch(flag::kSilent, kNoMessages), Switch(flag::kJSON, kJSON)}));
  out.push_back(
      Row(group::kCluster, commands::cluster::ClusterUpdate, "cluster-update",
          "Update Kubernetes API to latest version",
          "cv tq cluster-update <cluster name or id> [--kube-version <kube version>]",
          {Text(flag::kKubeVersion,
                "The desired Kubernetes version of the cluster. If present, at least major.minor "
                "must be specified. To see available versions, run cv tq kube-versions."),
           Switch(flag::kForceUpdate,
                  "Attempt the update even if the change is greater than two minor versions."),
           Switch(flag::kForce, "Force the cluster update with no user prompts"),
           Switch(flag::kSilent, kNoMessages), Switch(flag::kWait, kWait)}));
  out.push_back(Row(group::kCluster, commands::cluster::KubeVersions, "kube-versions",
                    "List supported kube-versions", "cv tq kube-versions",
                    {Switch(flag::kSilent, kNoMessages), Switch(flag::kJSON, kJSON)}));
  out.push_back(Row(
      group::kWorker, commands::worker::WorkerAdd, "worker-add",
      "Add a worker node to a cluster. The account will be charged",
      "To standard clusters: cv tq worker-add --cluster <cluster name or id> --workers <number of "
      "workers to add> --machine-type <Machine type> --public-vlan <Public VLAN ID> "
      "--private-vlan <Private VLAN ID> --hardware <dedicated or shared>\n       To standard "
      "clusters: cv tq worker-add --file <filename>\n       To Nuvari Cloud Dedicated accounts: "
      "cv tq worker-add --cluster <cluster name or id> --workers <number of workers to add> "
      "--machine-type <Machine type>",
      {Text(flag::kCluster, "The name of the cluster"), Workers(),
       Text(flag::kPublicVLAN,
            "The ID of the public VLAN. To see available VLANs, run cv tq vlans <location>. For "
            "Nuvari Cloud Dedicated accounts, do not specify this option. The public VLAN is "
            "preconfigured by Nuvari."),
       Text(flag::kPrivateVLAN,
            "The ID of the private VLAN. To see available VLANs, run cv tq vlans <location>. For "
            "Nuvari Cloud Dedicated accounts, do not specify this option. The private VLAN is "
            "preconfigured by Nuvari."),
       Text(flag::kMachineType,
            "The machine type of the worker node. To see available machine types, run cv tq "
            "machine-types <location>"),
       Text(flag::kHardware, kHardware), Switch(flag::kSilent, kNoMessages),
       Text(flag::kFile, kYAMLFile), Switch(flag::kWait, kWait)}));
  out.push_back(Row(group::kWorker, commands::worker::Workers, "workers",
                    "List all worker nodes in an existing cluster",
                    "cv tq workers <cluster name or id>",
                    {Switch(flag::kSilent, kNoMessages), Switch(flag::kJSON, kJSON)}));
  out.push_back(Row(group::kWorker, commands::worker::WorkerGet, "worker-get",
                    "View details of a worker node", "cv tq worker-get <id of worker>",
                    {Switch(flag::kSilent, kNoMessages), Switch(flag::kJSON, kJSON)}));
  out.push_back(Row(
      group::kWorker, commands::worker::WorkerReboot, "worker-reboot",
      "Restart a worker node for a cluster",
      "cv tq worker-reboot <cluster name or id> <worker1 id> [worker2 id ..]",
      {Switch(flag::kForce, "Force the restart of a worker node with no user prompts"),
       Switch(flag::kHard,
              "Force a hard restart of a worker node by cutting off power to the node. Use this "
              "option if the worker node is unresponsive or the worker node has a Docker hang"),
       Switch(flag::kSilent, kNoMessages), Switch(flag::kWait, kWait)}));
  out.push_back(Row(group::kWorker, commands::worker::WorkerReload, "worker-reload",
                    "Destroy the data on a worker and reinstall Kubernetes on the worker node. "
                    "This action cannot be undone",
                    "cv tq worker-reload <cluster name or id> <worker1 id> [worker2 id..]",
                    {Switch(flag::kForce, "Force the reload of a worker node with no user prompts"),
                     Switch(flag::kSilent, kNoMessages), Switch(flag::kWait, kWait)}));
  out.push_back(
      Row(group::kWorker, commands::worker::WorkerRm, "worker-rm",
          "Remove worker nodes from an existing cluster",
          "cv tq worker-rm <cluster name or id> <worker1 id> [worker2 id..]",
          {Switch(flag::kForce, "Force the removal of a worker node with no user prompts"),
           Switch(flag::kSilent, kNoMessages), Switch(flag::kWait, kWait)}));
  out.push_back(Row(group::kWorker, commands::worker::WorkerUpdate, "worker-update",
                    "Update worker nodes to a new Kubernetes patch version",
                    "cv tq worker-update <cluster name or id> <worker1 id> [worker2 id..]",
                    {Switch(flag::kForce, "Force the update of a worker node with no user prompts"),
                     Switch(flag::kWait, kWait)}));
}

// Entries of the infrastructure, subnet, webhook and credential commands.
void AddInfrastructureAndAccountCommands(std::vector<CommandRow>& out) {
  out.push_back(Row(group::kResource, commands::resource::Locations, "locations",
                    "List available locations", "cv tq locations",
                    {Switch(flag::kSilent, kNoMessages), Switch(flag::kJSON, kJSON)}));
  // Both forms share one usage string, with a location for public accounts and without one for
  // Dedicated accounts. Positional arguments are not modelled in a row, so the table cannot tell
  // which form applies.
  out.push_back(Row(group::kResource, commands::resource::MachineTypes, "machine-types",
                    "List available machine types for a location. A machine type determines "
                    "the number of CPUs, the amount of memory, and disk space that is available "
                    "to the worker node",
                    "cv tq machine-types <location>,\n   Nuvari Cloud Dedicated: cv tq "
                    "machine-types",
                    {Switch(flag::kSilent, kNoMessages), Switch(flag::kJSON, kJSON)}));
  // The VLAN flag texts of `cluster-create` and `worker-add` name this command in plain literals,
  // so a rename here does not reach them.
  out.push_back(Row(group::kResource, commands::resource::VLANs, "vlans",
                    "List available public and private VLANs for a location",
                    "cv tq vlans <location>,\n\t Nuvari Cloud Dedicated: cv tq vlans",
                    {Switch(flag::kSilent, kNoMessages), Switch(flag::kJSON, kJSON)}));
  out.push_back(Row(group::kResource, commands::resource::Subnets, "subnets",
                    "List available portable subnets in your Nuvari Cloud infrastructure account",
                    "cv tq subnets",
                    {Switch(flag::kSilent, kNoMessages), Switch(flag::kJSON, kJSON)}));
  out.push_back(Row(group::kResource, commands::resource::Messages, "messages",
                    "View the current user messages", "cv tq messages"));
  // The size is positional, and the four values 8, 16, 32 and 64 stand in the usage text alone. A
  // row cannot express a range of values, so this table turns no other size away.
  out.push_back(Row(group::kCluster, commands::cluster::ClusterSubnetCreate,
                    "cluster-subnet-create",
                    "Create a portable subnet under your public or private vlan and make it "
                    "available to a cluster",
                    "cv tq cluster-subnet-create <cluster name or id> <size: 8, 16, 32 or 64> "
                    "<private or public vlan id>",
                    {Switch(flag::kSilent, kNoMessages)}));
  out.push_back(Row(group::kCluster, commands::cluster::ClusterSubnetAdd, "cluster-subnet-add",
                    "Make an existing portable subnet in your Nuvari Cloud infrastructure "
                    "account available to a cluster",
                    "cv tq cluster-subnet-add <cluster name or id> <subnet id>",
                    {Switch(flag::kSilent, kNoMessages)}));
  // `cluster-subnet-add` names an existing subnet by its id. This command and
  // `cluster-user-subnet-rm` identify the subnet by its CIDR followed by the private VLAN.
  out.push_back(
      Row(group::kCluster, commands::cluster::ClusterUserSubnetAdd, "cluster-user-subnet-add",
          "Make your own portable subnet in your private VLAN available to a cluster",
          "cv tq cluster-user-subnet-add <cluster name or id> <subnet CIDR> <private VLAN>"));
  out.push_back(
      Row(group::kCluster, commands::cluster::ClusterUserSubnetRm, "cluster-user-subnet-rm",
          "Remove your portable subnet of a private VLAN that was bound to a cluster",
          "cv tq cluster-user-subnet-rm <cluster name or id> <subnet CIDR> <private VLAN>"));
  // The cluster is given by a flag here, not by position as in `cluster-get`. The accepted types
  // and levels and the default level are only described: the flag builders record a name, a kind
  // and a text, but no default value.
  out.push_back(Row(
      group::kEvent, commands::event::WebhookCreate, "webhook-create", "Register a webhook.",
      "cv tq webhook-create --cluster <cluster> --type <type> --url <url> --level <level>",
      {Text(flag::kCluster, "The cluster name or id"),
       Text(flag::kType, "The type of webhook that you want to use.  Only 'slack' is supported."),
       Text(flag::kURL, "The webhook URL"),
       Text(flag::kLevel,
            "Set the notification level. Available options are: 'Normal' or 'Warning'. The "
            "default is 'Warning'"),
       Switch(flag::kSilent, kNoMessages)}));
  out.push_back(Row(group::kAuth, commands::auth::APIKeyReset, "api-key-reset",
                    "Replace the API key. The API key is required to manage your clusters. To "
                    "avoid service interruptions, do not replace the API key unless your "
                    "existing key is compromised",
                    "cv tq api-key-reset", {Switch(flag::kSilent, kNoMessages)}));
  // The usage line spells the flag names out, while the flag list takes them from the handles, so
  // renaming a handle requires an edit here too. The logging rows format their usage lines from
  // the handles instead.
  out.push_back(Row(
      group::kAuth, commands::auth::CredentialsSet, "credentials-set",
      "Set credentials for your Nuvari Cloud infrastructure account. These credentials allow you "
      "to access the Nuvari Cloud portfolio through your Nuvari Cloud infrastructure account",
      "cv tq credentials-set --infrastructure-username <value> --infrastructure-api-key <value>",
      {Text(flag::kInfrastructureUsername,
            "The user name of your Nuvari Cloud infrastructure account"),
       Text(flag::kInfrastructureAPIKey, "The API key of your Nuvari Cloud infrastructure account"),
       Switch(flag::kSilent, kNoMessages)}));
  out.push_back(Row(group::kAuth, commands::auth::CredentialsUnset, "credentials-unset",
                    "Remove credentials from your Nuvari Cloud infrastructure account. After "
                    "removing the credentials, you cannot access the Nuvari Cloud portfolio "
                    "through your Nuvari Cloud infrastructure account",
                    "cv tq credentials-unset", {Switch(flag::kSilent, kNoMessages)}));
}

// Entries of the log forwarding and ALB commands, whose usage lines are formatted from
// their command and flag names.
void AddLoggingAndAlbCommands(std::vector<CommandRow>& out) {
  // The format already contains the "--", so the handle supplies the bare flag name. Usage lines
  // are formatted but not translated, which means a renamed flag needs no catalogue change for
  // them.
  out.push_back(
      Row(group::kCluster, commands::cluster::LoggingConfigGet, kLoggingConfigGet,
          "View log forwarding configurations for a cluster.",
          Sprintf("cv tq %s <cluster name or id> --%s <log source>",
                  {kLoggingConfigGet, flag::kLogSource.name}),
          {Text(flag::kLogSource,
                "The kind of log source for which you want to filter. Accepted values are "
                "namespaces, application, ingress, worker, and kubernetes.")}));
  // Eleven placeholders are filled by position. The first six values belong to the form with a
  // configuration id; the other five, from the second `kLoggingConfigUpdate` on, belong to the
  // form with a namespace. A flag added to the text needs its name inserted at the same place in
  // the list, or the names after it move to the wrong placeholders.
  out.push_back(Row(
      group::kCluster, commands::cluster::LoggingConfigUpdate, kLoggingConfigUpdate,
      "Update a log forwarding configuration for a cluster.",
      Sprintf("cv tq %s <cluster name or id> --%s <logging config id> --%s <log source> --%s <log "
              "type> --%s <log collector hostname> --%s <log collector port>  or cv tq %s "
              "<cluster name or id> --%s <Namespace found in the cluster> --%s <log collector "
              "hostname> --%s <log collector port> --%s <syslog>",
              {kLoggingConfigUpdate, flag::kID.name, flag::kLogSource.name, flag::kType.name,
               flag::kHostname.name, flag::kPort.name, kLoggingConfigUpdate, flag::kNamespace.name,
               flag::kHostname.name, flag::kPort.name, flag::kType.name}),
      {Text(flag::kHostname, "The hostname or IP address of the log collector."),
       Int(flag::kPort,
           "The port of the log collector. If one is not specified, 514 will be used for syslog."),
       Text(flag::kType, kLogType), Text(flag::kNamespace, kLogNamespace),
       Text(flag::kID,
            "The ID of the logging configuration to which you want to apply the logging "
            "configuration to."),
       Text(flag::kLogSource,
            "The log source for which you want to update log forwarding. Accepted values are "
            "application, worker, kubernetes, and ingress.")}));
  // Ten values, five for each form: the command name, then the log source or the namespace, then
  // type, hostname and port. The type and namespace messages are shared with the update row.
  // Hostname and port have their own, since these say that syslog requires them.
  out.push_back(Row(
      group::kCluster, commands::cluster::LoggingConfigCreate, kLoggingConfigCreate,
      "Create a logging configuration",
      Sprintf("cv tq %s <cluster name or id> --%s <log source> --%s <log type> --%s <log "
              "collector hostname> --%s <log collector port> or cv tq %s <cluster name or id> "
              "--%s <namespace found in the cluster> --%s <log type> --%s <log collector "
              "hostname> --%s <log collector port>",
              {kLoggingConfigCreate, flag::kLogSource.name, flag::kType.name, flag::kHostname.name,
               flag::kPort.name, kLoggingConfigCreate, flag::kNamespace.name, flag::kType.name,
               flag::kHostname.name, flag::kPort.name}),
      {Text(flag::kHostname,
            "The hostname or IP address of the log collector. This is required when you use the "
            "syslog log forwarding protocol."),
       Int(flag::kPort,
           "The port of the log collector. If you do not specify a port, then the standard port "
           "514 is used for syslog. This is required when you use the syslog log forwarding "
           "protocol."),
       Text(flag::kType, kLogType),
       Text(flag::kLogSource,
            "The log source to create the logging configuration for. Values for log source are "
            "application, worker, kubernetes, and ingress."),
       Text(flag::kNamespace, kLogNamespace)}));
  // Four values, two for each form. The configuration is picked either by its id or by a
  // namespace, and the row has no means of saying that one of the two flags is expected.
  out.push_back(Row(
      group::kCluster, commands::cluster::LoggingConfigRm, kLoggingConfigRm,
      "Delete a log forwarding configuration from a cluster.",
      Sprintf("cv tq %s <cluster name or id> --%s <logging configuration id> or cv tq %s <cluster "
              "name or id> --%s <Namespace found in the cluster>",
              {kLoggingConfigRm, flag::kID.name, kLoggingConfigRm, flag::kNamespace.name}),
      {Text(flag::kNamespace,
            "The namespace from which you want to remove the log forwarding configuration."),
       Text(flag::kID,
            "The logging configuration ID that you want to remove. Use this for configurations "
            "where you specified a log source other than namespace.")}));
  // `kAlbTypes` is the only argument, so the usage line becomes "cv tq alb-types" and cannot drift
  // from the command's name.
  out.push_back(Row(group::kAlb, commands::alb::AlbTypes, kAlbTypes,
                    "List application load balancer (ALB) types that are supported in the region.",
                    Sprintf("cv tq %s", {kAlbTypes}),
                    {Switch(flag::kSilent, kNoMessagesAlb), Switch(flag::kJSON, kJSON)}));
  // `kAlbs` also goes into the text that `AlbID` formats, so a new name for this command changes
  // that message id too.
  out.push_back(Row(group::kAlb, commands::alb::Albs, kAlbs,
                    "List all application load balancer (ALB) ids in a cluster.",
                    Sprintf("cv tq %s --%s <cluster name or id>", {kAlbs, flag::kCluster.name}),
                    {Text(flag::kCluster, "Cluster ID or Name"),
                     Switch(flag::kSilent, kNoMessagesAlb), Switch(flag::kJSON, kJSON)}));
  out.push_back(Row(group::kAlb, commands::alb::AlbGet, kAlbGet,
                    "View details for application load balancer (ALB) in cluster.",
                    Sprintf("cv tq %s --%s <alb id>", {kAlbGet, flag::kAlbID.name}),
                    {AlbID(), Switch(flag::kSilent, kNoMessagesAlb), Switch(flag::kJSON, kJSON)}));
  // Enable and disable are two independent switches. The table cannot mark them as exclusive, so
  // giving both, or neither, gets past it. The command name is a literal in this row and stands in
  // three places, once as the name and twice in the usage.
  out.push_back(Row(
      group::kAlb, commands::alb::AlbConfigure, "alb-configure",
      "Configure ALB - Enable or disable an ALB in a cluster.",
      "Enable ALB: cv tq alb-configure --albID <alb id> --enable\n\t Disable ALB: cv tq "
      "alb-configure --albID <alb id> --disable",
      {AlbID(), Switch(flag::kEnable, "Enable ALB for cluster."),
       Switch(flag::kDisable, "Disable ALB for cluster."),
       Text(flag::kUserIP,
            "For private ALB only. The private ALB is deployed with an IP address from a "
            "user-provided private subnet. If no IP address is provided, the ALB is deployed with "
            "a random IP address from a private subnet in the account's Nuvari Cloud."),
       Switch(flag::kSilent, kNoMessagesAlb)}));
}

}  // namespace

// The order of the three calls is the order of the rows, and `CommandRows` and `CLICommands` keep
// it. Each call builds a new table with the translation function bound at that time.
std::vector<CommandRow> MakeCommandRows() {
  std::vector<CommandRow> rows;
  // The helpers append 22, 13 and 8 rows. The sum is only a capacity: a further row would still be
  // stored, at the cost of a reallocation.
  rows.reserve(43);
  AddClusterAndWorkerCommands(rows);
  AddInfrastructureAndAccountCommands(rows);
  AddLoggingAndAlbCommands(rows);
  return rows;
}

// Built on the first call and unchanged until the process ends, so pointers to its rows stay
// valid, as `RowsByName` needs. The language is fixed at the same moment: a later `SetT` does not
// alter these texts, and a table in the new language has to come from `MakeCommandRows`. The
// language guarantees that concurrent first calls build a local static just once.
const std::vector<CommandRow>& CommandRows() {
  static const std::vector<CommandRow> rows = MakeCommandRows();
  return rows;
}

// Gives the caller a fresh list in the currently bound language, independent of the cached table.
std::vector<Command> MakeCLICommands() {
  std::vector<Command> commands;
  // The temporary table lives until the loop ends, and no one else holds it, so its commands can
  // be moved out. Group and handler are dropped with it.
  for (CommandRow& row : MakeCommandRows()) commands.push_back(std::move(row.command));
  return commands;
}

// Caches the commands without their handlers, in table order. The first call also builds
// `CommandRows` if that has not happened yet, and so fixes its language as well.
const std::vector<Command>& CLICommands() {
  static const std::vector<Command> commands = [] {
    std::vector<Command> out;
    // Copied, not moved: the rows belong to the cached table, which other functions go on reading.
    for (const CommandRow& row : CommandRows()) out.push_back(row.command);
    return out;
  }();
  return commands;
}

// Compares bytes, so a hyphen sorts before any letter: "cluster-update" comes before "clusters",
// and "region", "region-set", "regions" follow in that order.
bool NameSorter(const Command& a, const Command& b) {
  return a.name < b.name;
}

// Sorts pointers rather than rows, so no command is copied and the cached table keeps its own
// order. The pointers are never null and belong to that table; the caller must not delete them.
std::vector<const CommandRow*> RowsByName() {
  std::vector<const CommandRow*> rows;
  for (const CommandRow& row : CommandRows()) rows.push_back(&row);
  // The lambda compares the commands pointed to; comparing the pointers would just reproduce the
  // table order. Should two commands ever have the same name, the stable sort leaves them in table
  // order.
  std::stable_sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) {
    return NameSorter(a->command, b->command);
  });
  return rows;
}

// Converts the rows into the SDK's form, sorted by name. Group and handler have no place in it, so
// matching an invoked command to its function needs the rows themselves. The strings are copied,
// which leaves the cached table intact.
std::vector<sdk::plugin::Command> GetPluginCommandDefinition() {
  std::vector<sdk::plugin::Command> out;
  for (const CommandRow* row : RowsByName()) {
    const Command& c = row->command;
    sdk::plugin::Command m;
    m.namespace_name = c.category;
    m.name = c.name;
    m.description = c.description;
    m.usage = c.usage;
    // The last value says whether the flag takes an argument: true for text and integer flags such
    // as the hostname and the port, false for switches.
    for (const Flag& f : c.flags) m.flags.push_back({f.name, f.usage, f.kind != FlagKind::kSwitch});
    out.push_back(std::move(m));
  }
  return out;
}

// Unlike the cached command descriptions, this text is translated again on each call and so
// follows a later `SetT`.
std::vector<sdk::plugin::Namespace> Namespaces() {
  return {{kNamespace, i18n::T("Plug-in for the Nuvari Cloud Tessaro")}};
}

}  // namespace tq::plugin::models
