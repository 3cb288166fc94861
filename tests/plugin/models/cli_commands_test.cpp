#include "plugin/models/cli_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "plugin/i18n/i18n.h"

namespace tq::plugin::models {
namespace {

using sdk::cli::Command;
using sdk::cli::FlagKind;

std::vector<std::string> Names(const std::vector<Command>& commands) {
  std::vector<std::string> out;
  for (const Command& c : commands) out.push_back(c.name);
  return out;
}

const Command& Find(const std::vector<Command>& commands, const std::string& name) {
  auto it = std::find_if(commands.begin(), commands.end(),
                         [&](const Command& c) { return c.name == name; });
  EXPECT_NE(it, commands.end()) << name;
  return *it;
}

// Flag names and kinds of one command, written "name:kind" with s/t/i for the kinds.
std::string FlagSummary(const Command& c) {
  std::string out;
  for (const auto& f : c.flags) {
    if (!out.empty()) out += " ";
    out += f.name + ":" +
           (f.kind == FlagKind::kSwitch ? "s"
            : f.kind == FlagKind::kText ? "t"
                                        : "i");
  }
  return out;
}

TEST(CLICommands, DefinitionOrderAndFlags) {
  const std::vector<std::pair<std::string, std::string>> want = {
      {"api", "insecure:s skip-ssl-validation:s api-version:t s:s"},
      {"init", "host:t u:t p:t insecure:s s:s"},
      {"region-set", ""},
      {"regions", ""},
      {"region", ""},
      {"cluster-create",
       "name:t kube-version:t location:t public-vlan:t private-vlan:t workers:t machine-type:t "
       "hardware:t no-subnet:s s:s file:t wait:s"},
      {"cluster-config", "admin:s yaml:s export:s s:s merge:s"},
      {"cluster-get", "showResources:s s:s json:s"},
      {"clusters", "s:s json:s"},
      {"cluster-rm", "f:s s:s wait:s"},
      {"cluster-service-bind", "s:s"},
      {"cluster-service-unbind", "s:s"},
      {"cluster-services", "namespace, n:t all-namespaces:s s:s json:s"},
      {"cluster-update", "kube-version:t force-update:s f:s s:s wait:s"},
      {"kube-versions", "s:s json:s"},
      {"worker-add",
       "cluster:t workers:t public-vlan:t private-vlan:t machine-type:t hardware:t s:s file:t "
       "wait:s"},
      {"workers", "s:s json:s"},
      {"worker-get", "s:s json:s"},
      {"worker-reboot", "f:s hard:s s:s wait:s"},
      {"worker-reload", "f:s s:s wait:s"},
      {"worker-rm", "f:s s:s wait:s"},
      {"worker-update", "f:s wait:s"},
      {"locations", "s:s json:s"},
      {"machine-types", "s:s json:s"},
      {"vlans", "s:s json:s"},
      {"subnets", "s:s json:s"},
      {"messages", ""},
      {"cluster-subnet-create", "s:s"},
      {"cluster-subnet-add", "s:s"},
      {"cluster-user-subnet-add", ""},
      {"cluster-user-subnet-rm", ""},
      {"webhook-create", "cluster:t type:t url:t level:t s:s"},
      {"api-key-reset", "s:s"},
      {"credentials-set", "infrastructure-username:t infrastructure-api-key:t s:s"},
      {"credentials-unset", "s:s"},
      {"logging-config-get", "logsource:t"},
      {"logging-config-update", "hostname:t port:i type:t namespace, n:t id:t logsource:t"},
      {"logging-config-create", "hostname:t port:i type:t logsource:t namespace, n:t"},
      {"logging-config-rm", "namespace, n:t id:t"},
      {"alb-types", "s:s json:s"},
      {"albs", "cluster:t s:s json:s"},
      {"alb-get", "albID:t s:s json:s"},
      {"alb-configure", "albID:t enable:s disable:s user-ip:t s:s"},
  };
  std::vector<Command> commands = MakeCLICommands();
  ASSERT_EQ(commands.size(), 43u);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(commands[i].name, want[i].first);
    EXPECT_EQ(FlagSummary(commands[i]), want[i].second) << want[i].first;
    EXPECT_EQ(commands[i].category, "tq");
    EXPECT_EQ(commands[i].short_name, "");
    EXPECT_FALSE(commands[i].description.empty()) << want[i].first;
    EXPECT_FALSE(commands[i].usage.empty()) << want[i].first;
  }
}

TEST(CLICommands, FormattedUsageLines) {
  std::vector<Command> commands = MakeCLICommands();
  EXPECT_EQ(Find(commands, "logging-config-get").usage,
            "cv tq logging-config-get <cluster name or id> --logsource <log source>");
  EXPECT_EQ(Find(commands, "logging-config-update").usage,
            "cv tq logging-config-update <cluster name or id> --id <logging config id> "
            "--logsource <log source> --type <log type> --hostname <log collector hostname> "
            "--port <log collector port>  or cv tq logging-config-update <cluster name or id> "
            "--namespace, n <Namespace found in the cluster> --hostname <log collector "
            "hostname> --port <log collector port> --type <syslog>");
  EXPECT_EQ(Find(commands, "logging-config-create").usage,
            "cv tq logging-config-create <cluster name or id> --logsource <log source> --type "
            "<log type> --hostname <log collector hostname> --port <log collector port> or cv tq "
            "logging-config-create <cluster name or id> --namespace, n <namespace found in the "
            "cluster> --type <log type> --hostname <log collector hostname> --port <log "
            "collector port>");
  EXPECT_EQ(Find(commands, "logging-config-rm").usage,
            "cv tq logging-config-rm <cluster name or id> --id <logging configuration id> or cv "
            "tq logging-config-rm <cluster name or id> --namespace, n <Namespace found in the "
            "cluster>");
  EXPECT_EQ(Find(commands, "alb-types").usage, "cv tq alb-types");
  EXPECT_EQ(Find(commands, "albs").usage, "cv tq albs --cluster <cluster name or id>");
  EXPECT_EQ(Find(commands, "alb-get").usage, "cv tq alb-get --albID <alb id>");
}

TEST(CLICommands, DescriptionsPassThroughTheTranslationFunction) {
  std::vector<Command> commands = MakeCLICommands();
  const std::string workers = i18n::T(
      "The number of cluster worker nodes. Defaults to {{.WorkerNum}}", {{"WorkerNum", "1"}});
  EXPECT_NE(workers.find("Defaults to 1"), std::string::npos) << workers;
  EXPECT_EQ(Find(commands, "cluster-create").flags[5].usage, workers);
  EXPECT_EQ(Find(commands, "worker-add").flags[1].usage, workers);
  // The ALB ID description is formatted first and the result translated.
  const std::string alb_id = i18n::T(
      "The ALB ID. To see available ALB IDs, run cv tq albs --cluster <cluster id or name>.");
  EXPECT_EQ(Find(commands, "alb-get").flags[0].usage, alb_id);
  EXPECT_EQ(Find(commands, "alb-configure").flags[0].usage, alb_id);
  EXPECT_EQ(Find(commands, "albs").flags[1].usage,
            i18n::T("Do not show message of the day or update reminders."));
  EXPECT_EQ(Find(commands, "clusters").flags[0].usage,
            i18n::T("Do not show message of the day or update reminder"));
  EXPECT_EQ(Find(commands, "clusters").description,
            i18n::T("List all clusters in your Nuvari Cloud account"));
}

TEST(GetPluginCommandDefinition, SortsTheCatalogueAndConvertsEveryEntry) {
  std::vector<sdk::plugin::Command> metadata = GetPluginCommandDefinition();
  ASSERT_EQ(metadata.size(), 43u);
  const std::vector<std::string> head = {"alb-configure",  "alb-get",       "alb-types",
                                         "albs",           "api",           "api-key-reset",
                                         "cluster-config", "cluster-create"};
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(metadata[i].name, head[i]);
  EXPECT_EQ(metadata[41].name, "worker-update");
  EXPECT_EQ(metadata[42].name, "workers");

  // The metadata is made from a sorted copy: the table keeps its definition order, and the
  // command application takes the same name order from `RowsByName`.
  std::vector<std::string> names = Names(CLICommands());
  EXPECT_EQ(names, Names(MakeCLICommands()));
  EXPECT_EQ(names.front(), "api");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 43u);
  std::vector<const commands::CommandRow*> by_name = RowsByName();
  ASSERT_EQ(by_name.size(), metadata.size());
  for (size_t i = 0; i < by_name.size(); ++i) EXPECT_EQ(by_name[i]->command.name, metadata[i].name);

  std::vector<Command> defined = MakeCLICommands();
  for (const sdk::plugin::Command& m : metadata) {
    const Command& c = Find(defined, m.name);
    EXPECT_EQ(m.namespace_name, "tq");
    EXPECT_EQ(m.alias, "");
    EXPECT_EQ(m.description, c.description);
    EXPECT_EQ(m.usage, c.usage);
    ASSERT_EQ(m.flags.size(), c.flags.size()) << m.name;
    for (size_t i = 0; i < m.flags.size(); ++i) {
      EXPECT_EQ(m.flags[i].name, c.flags[i].name);
      EXPECT_EQ(m.flags[i].description, c.flags[i].usage);
      EXPECT_EQ(m.flags[i].has_value, c.flags[i].kind != FlagKind::kSwitch) << m.name;
    }
  }
}

TEST(NameSorter, PlainByteOrder) {
  Command a, b;
  a.name = "alb-types";
  b.name = "albs";
  EXPECT_TRUE(NameSorter(a, b));
  EXPECT_FALSE(NameSorter(b, a));
  EXPECT_FALSE(NameSorter(a, a));
  b.name = "Zeta";  // upper case sorts before lower case in byte order
  EXPECT_TRUE(NameSorter(b, a));
}

TEST(Namespaces, TheOneNamespace) {
  auto ns = Namespaces();
  ASSERT_EQ(ns.size(), 1u);
  EXPECT_EQ(ns[0].name, "tq");
  EXPECT_EQ(ns[0].description, i18n::T("Plug-in for the Nuvari Cloud Tessaro"));
}

}  // namespace
}  // namespace tq::plugin::models
