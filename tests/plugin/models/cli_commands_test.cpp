#include "plugin/models/cli_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "plugin/i18n/i18n.h"
#include "tests/support/catalogue_snapshot.h"

namespace tq::plugin::models {
namespace {

using sdk::cli::Command;
using sdk::cli::FlagKind;

// Keeps the order of `commands`, which the sorting test relies on.
std::vector<std::string> Names(const std::vector<Command>& commands) {
  std::vector<std::string> out;
  for (const Command& c : commands) out.push_back(c.name);
  return out;
}

// Returns a reference into `commands`, so the vector must outlive its use; keeping the result of a
// call on a temporary would leave it dangling. `name` has to be present.
const Command& Find(const std::vector<Command>& commands, const std::string& name) {
  auto it = std::find_if(commands.begin(), commands.end(),
                         [&](const Command& c) { return c.name == name; });
  EXPECT_NE(it, commands.end()) << name;
  return *it;
}

const char* KindName(FlagKind kind) {
  return kind == FlagKind::kSwitch ? "switch" : kind == FlagKind::kText ? "text" : "integer";
}

// The table, in definition order, is the snapshot: names, descriptions, usage lines and
// flags with their kinds and descriptions.
TEST(CLICommands, TheTableIsTheSnapshot) {
  const std::vector<test::SnapshotCommand>& snapshot = test::CatalogueSnapshot();
  std::vector<Command> commands = MakeCLICommands();
  ASSERT_EQ(commands.size(), snapshot.size());
  for (size_t i = 0; i < commands.size(); ++i) {
    const Command& c = commands[i];
    const test::SnapshotCommand& want = snapshot[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(c.name, want.name);
    EXPECT_EQ(c.description, want.description);
    EXPECT_EQ(c.usage, want.usage);
    EXPECT_EQ(c.category, "tq");
    EXPECT_EQ(c.short_name, "");
    ASSERT_EQ(c.flags.size(), want.flags.size());
    for (size_t f = 0; f < c.flags.size(); ++f) {
      EXPECT_EQ(c.flags[f].name, want.flags[f].name);
      EXPECT_EQ(KindName(c.flags[f].kind), want.flags[f].kind) << c.flags[f].name;
      EXPECT_EQ(c.flags[f].usage, want.flags[f].description) << c.flags[f].name;
    }
  }
}

// Rules of every row, so that a new command keeps them without a list to edit.
TEST(CLICommands, EveryCommandHasAUniqueNameAUsageNamingItAndUniqueFlags) {
  std::set<std::string> names;
  for (const Command& c : MakeCLICommands()) {
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    EXPECT_FALSE(c.description.empty()) << c.name;
    EXPECT_NE(c.usage.find("cv tq " + c.name), std::string::npos) << c.usage;
    std::set<std::string> flags;
    for (const auto& f : c.flags) {
      EXPECT_TRUE(flags.insert(f.name).second) << c.name << " --" << f.name;
      EXPECT_FALSE(f.usage.empty()) << c.name << " --" << f.name;
    }
  }
}

TEST(CLICommands, DescriptionsPassThroughTheTranslationFunction) {
  std::vector<Command> commands = MakeCLICommands();
  const std::string workers = i18n::T(
      "The number of cluster worker nodes. Defaults to {{.WorkerNum}}", {{"WorkerNum", "1"}});
  // Makes sure the count was filled in; otherwise both sides below could agree on an unfilled
  // text.
  EXPECT_NE(workers.find("Defaults to 1"), std::string::npos) << workers;
  // Flags are addressed by position: `workers` is sixth in cluster-create and second in
  // worker-add, so moving a flag breaks these lines.
  EXPECT_EQ(Find(commands, "cluster-create").flags[5].usage, workers);
  EXPECT_EQ(Find(commands, "worker-add").flags[1].usage, workers);
  // The ALB ID description is formatted first and the result translated.
  const std::string alb_id = i18n::T(
      "The ALB ID. To see available ALB IDs, run cv tq albs --cluster <cluster id or name>.");
  // `albID` is the first flag in both commands.
  EXPECT_EQ(Find(commands, "alb-get").flags[0].usage, alb_id);
  EXPECT_EQ(Find(commands, "alb-configure").flags[0].usage, alb_id);
  EXPECT_EQ(Find(commands, "albs").flags[1].usage,
            i18n::T("Do not show message of the day or update reminders."));
  // This wording differs from that of `albs` above, "reminder" against "reminders.", so the two
  // are separate identifiers and cannot be merged without regard to the catalogues.
  EXPECT_EQ(Find(commands, "clusters").flags[0].usage,
            i18n::T("Do not show message of the day or update reminder"));
  EXPECT_EQ(Find(commands, "clusters").description,
            i18n::T("List all clusters in your Nuvari Cloud account"));
}

TEST(GetPluginCommandDefinition, SortsTheCatalogueAndConvertsEveryEntry) {
  std::vector<sdk::plugin::Command> metadata = GetPluginCommandDefinition();
  const std::vector<test::SnapshotCommand> sorted = test::SnapshotByName();
  ASSERT_EQ(metadata.size(), sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(metadata[i].name, sorted[i].name);
  EXPECT_EQ(metadata.front().name, "alb-configure");
  EXPECT_EQ(metadata.back().name, "workers");

  // The metadata is made from a sorted copy: the table keeps its definition order, and the
  // command application takes the same name order from `RowsByName`.
  std::vector<std::string> names = Names(CLICommands());
  EXPECT_EQ(names, Names(MakeCLICommands()));
  EXPECT_EQ(names.front(), test::CatalogueSnapshot().front().name);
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
  // A command must not sort before itself, as the standard sorting algorithms require of a
  // comparator.
  EXPECT_FALSE(NameSorter(a, a));
  b.name = "Zeta";  // upper case sorts before lower case in byte order
  EXPECT_TRUE(NameSorter(b, a));
}

TEST(Namespaces, TheOneNamespace) {
  auto ns = Namespaces();
  // Fatal, because `ns[0]` is read next.
  ASSERT_EQ(ns.size(), 1u);
  EXPECT_EQ(ns[0].name, "tq");
  EXPECT_EQ(ns[0].description, i18n::T("Plug-in for the Nuvari Cloud Tessaro"));
}

}  // namespace
}  // namespace tq::plugin::models
