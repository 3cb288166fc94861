#include "plugin/commands/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

#include "plugin/commands/cli_app.h"
#include "plugin/commands/command_flags.h"
#include "plugin/models/cli_commands.h"
#include "tests/plugin/commands/command_fixture.h"
#include "tests/support/catalogue_snapshot.h"

namespace tq::plugin::commands {
namespace {

// Each row's handler group is the snapshot's; a row without a run function would crash
// its command.
TEST(CommandRows, EveryCommandHasCodeAndTheGroupOfTheSnapshot) {
  const std::vector<test::SnapshotCommand>& snapshot = test::CatalogueSnapshot();
  const std::vector<CommandRow>& rows = models::CommandRows();
  ASSERT_EQ(rows.size(), snapshot.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].command.name, snapshot[i].name);
    EXPECT_TRUE(rows[i].run) << rows[i].command.name << " has no code";
    EXPECT_EQ(rows[i].group.name, snapshot[i].group) << rows[i].command.name;
  }
}

TEST(CommandRows, GroupsRunTheirFirstStepsInTheDesignsOrder) {
  using S = FirstStep;
  // Cluster and Resource share this order. Worker has the same four steps but sets the endpoint
  // before it asks whether the account is dedicated, so the two lists must stay separate.
  const std::vector<S> configured_dedicated_endpoint_switches = {
      S::kAssertConfigured, S::kIsDedicated, S::kEndpoint, S::kOutputSwitches};
  struct Case {
    Group group;
    std::vector<S> steps;
  } cases[] = {
      {group::kCluster, configured_dedicated_endpoint_switches},
      {group::kResource, configured_dedicated_endpoint_switches},
      {group::kWorker, {S::kAssertConfigured, S::kEndpoint, S::kIsDedicated, S::kOutputSwitches}},
      {group::kEvent, {S::kAssertConfigured, S::kEndpoint}},
      {group::kAlb, {S::kAssertConfigured, S::kEndpoint, S::kOutputSwitches}},
      {group::kAuth, {}},
      {group::kInit, {}},
  };
  // The comparison is by position, so swapped steps fail as well as missing ones. Auth and Init
  // have no steps, which means their commands start without a login check.
  for (const Case& c : cases)
    EXPECT_EQ(std::vector<S>(c.group.steps.begin(), c.group.steps.end()), c.steps) << c.group.name;
}

TEST(CommandRows, TheApplicationTakesEveryRowInNameOrderAndLeavesTheTableAlone) {
  std::istringstream in;
  std::ostringstream out;
  std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out);
  test::FakeContext context;
  Factory f{*ui, context};
  sdk::cli::App app = GetCLIApp(f);
  std::vector<const CommandRow*> by_name = models::RowsByName();
  ASSERT_EQ(app.commands.size(), by_name.size());
  for (size_t i = 0; i < by_name.size(); ++i) {
    const sdk::cli::Command& c = app.commands[i].command;
    EXPECT_EQ(c.name, by_name[i]->command.name);
    EXPECT_EQ(c.usage, by_name[i]->command.usage);
    EXPECT_EQ(c.description, by_name[i]->command.description);
    EXPECT_EQ(c.flags.size(), by_name[i]->command.flags.size()) << c.name;
    EXPECT_EQ(c.category, "");
    if (i > 0) {
      EXPECT_LT(app.commands[i - 1].command.name, c.name);
    }
  }
  EXPECT_EQ(models::CommandRows().front().command.name, test::CatalogueSnapshot().front().name);
  EXPECT_EQ(models::CommandRows().back().command.name, test::CatalogueSnapshot().back().name);
}

// A small row of its own, so the test shows what the group runner does with any row.
class GroupRunner : public test::CommandTest {
 protected:
  // Runs `row` for a line with the parsed `values`, recording what its run function saw.
  std::string Run(const CommandRow& row, std::map<std::string, std::string> values = {}) {
    std::istringstream in;
    std::ostringstream out;
    std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out);
    Factory f{*ui, context};
    f.http = &http;
    sdk::cli::Context c(row.command, std::move(values), {});
    try {
      // Only a CommandStop is caught. A std::logic_error has to pass through, because the test for
      // undeclared flags catches it outside. The stopped flag is set here but never cleared, so a
      // later run in the same test still sees an earlier stop.
      RunGroup(row, f, c);
    } catch (const sdk::plugin::CommandStop&) {
      stopped = true;
    }
    return out.str();
  }

  // The Auth group is the usual choice when a test wants no first steps, since RunGroup then goes
  // straight to `run`.
  static CommandRow Row(Group group, RunFunction run, std::vector<sdk::cli::Flag> flags = {}) {
    CommandRow row;
    row.command.name = "probe";
    row.command.flags = std::move(flags);
    row.group = group;
    row.run = run;
    return row;
  }

  bool stopped = false;
  static inline bool force = false;
};

TEST_F(GroupRunner, ReadsDeclaredFlagsThroughTheirHandles) {
  CommandRow row =
      Row(group::kAuth,
          [](Invocation& in) {
            // Get returns the text as given, spaces included, while GetRequiredString trims it.
            // Workers is declared as text and read as a number, "3" becoming 3; port is declared
            // but not given and reads as 0.
            force = in.Get(flag::kForce);
            EXPECT_EQ(in.Get(flag::kNamespace), " kube-system ");
            EXPECT_EQ(in.GetNumber(flag::kWorkers), 3);
            EXPECT_EQ(GetRequiredString(in, flag::kNamespace, std::nullopt), "kube-system");
            EXPECT_EQ(in.Get(flag::kPort), 0);
          },
          {{"f", sdk::cli::FlagKind::kSwitch, ""},
           {"namespace, n", sdk::cli::FlagKind::kText, ""},
           {"workers", sdk::cli::FlagKind::kText, ""},
           {"port", sdk::cli::FlagKind::kInt, ""}});
  force = false;
  // A flag with a short form is keyed by its whole declared name, "namespace, n".
  Run(row, {{"f", "true"}, {"namespace, n", " kube-system "}, {"workers", "3"}});
  EXPECT_TRUE(force);
  EXPECT_FALSE(stopped);
}

TEST_F(GroupRunner, AFlagTheRowDoesNotDeclareFailsAtOnce) {
  struct Case {
    const char* what;
    RunFunction run;
  } cases[] = {
      {"switch", [](Invocation& in) { (void)in.Get(flag::kHard); }},
      {"text", [](Invocation& in) { (void)in.Get(flag::kCluster); }},
      {"required text", [](Invocation& in) { (void)GetRequiredString(in, flag::kCluster, ""); }},
      {"number", [](Invocation& in) { (void)in.GetNumber(flag::kWorkers); }},
      {"integer", [](Invocation& in) { (void)in.Get(flag::kPort); }},
  };
  // Declared, but as another kind than the handle's: just as wrong.
  std::vector<sdk::cli::Flag> flags = {{"hard", sdk::cli::FlagKind::kText, ""},
                                       {"port", sdk::cli::FlagKind::kText, ""}};
  for (const Case& c : cases) {
    CommandRow row = Row(group::kAuth, c.run, flags);
    try {
      // Values are supplied even for the undeclared flags, so the failure must come from the
      // missing or mismatched declaration and not from an absent value.
      Run(row, {{"hard", "true"}, {"cluster", "c1"}, {"workers", "3"}, {"port", "1"}});
      // Reached only when the run returns without an exception.
      ADD_FAILURE() << c.what << " read without a word";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find("The command probe reads the flag "), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(", which its row does not declare."), std::string::npos)
          << e.what();
    }
  }
}

TEST_F(GroupRunner, OutputSwitchesCountOnlyWhereTheRowDeclaresThem) {
  // Static so that the capture-free function below can write to them.
  static bool json = false, silent = false;
  RunFunction record = [](Invocation& in) {
    json = in.json;
    silent = in.silent;
  };
  context.fake_config()->data["api-is-dedicated"] = "false";
  CommandRow listing =
      Row(group::kAlb, record,
          {{"s", sdk::cli::FlagKind::kSwitch, ""}, {"json", sdk::cli::FlagKind::kSwitch, ""}});
  Run(listing, {{"s", "true"}, {"json", "true"}});
  EXPECT_TRUE(json);
  EXPECT_TRUE(silent);
  // The same group and function without declared switches. Both variables are still true from the
  // first run, so false here shows that this run overwrote them.
  CommandRow bare = Row(group::kAlb, record);
  Run(bare);
  EXPECT_FALSE(json);
  EXPECT_FALSE(silent);
  EXPECT_FALSE(stopped);
}

TEST_F(GroupRunner, AsksWhetherDedicatedOnlyAfterTheLoginCheckAndThroughTheFactory) {
  static bool dedicated = false;
  RunFunction record = [](Invocation& in) { dedicated = in.dedicated; };
  // SetUp stored "false", which would answer the question without a request. The 6 replies below
  // are three groups times two answers.
  context.fake_config()->data.erase("api-is-dedicated");
  // Each question takes two answers: the first does not read as DNS servers.
  http.On("GET", "/v1/dedicated/config", 200, R"({"domain":"d.example","dnsIp":"10.0.0.1"})", 6);

  // With no stored answer and no account, the login check has to come first; otherwise the request
  // list would not be empty.
  context.account.GUID = "";
  EXPECT_EQ(Run(Row(group::kCluster, record)),
            "FAILED\nThe client is not yet configured. Run `cv login`.\n\n");
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(http.requests.empty());

  context.account.GUID = "acc-1";
  for (Group g : {group::kCluster, group::kWorker, group::kResource}) {
    // The stored answer is also an environment override; both must go.
    context.fake_config()->data.erase("api-is-dedicated");
    test::SetEnvVar("api-is-dedicated", nullptr);
    dedicated = false;
    // Requests pile up over the whole test, so each group is measured against the count before its
    // own run.
    size_t before = http.requests.size();
    Run(Row(g, record));
    EXPECT_TRUE(dedicated) << g.name;
    EXPECT_GT(http.requests.size(), before) << g.name;
  }
  // Groups without the question send nothing before their command.
  for (Group g : {group::kEvent, group::kAlb, group::kAuth, group::kInit}) {
    size_t before = http.requests.size();
    Run(Row(g, record));
    EXPECT_EQ(http.requests.size(), before) << g.name;
  }
}

}  // namespace
}  // namespace tq::plugin::commands
