#include "plugin/commands/registry.h"

#include <gtest/gtest.h>

#include "tests/plugin/commands/command_fixture.h"
#include "plugin/models/cli_commands.h"

namespace tq::plugin::commands {
namespace {

TEST(Registry, RoutesEveryCatalogueCommandToTheHandlerOfTheDesign) {
  std::vector<std::string> catalogue;
  for (const sdk::cli::Command& entry : models::CLICommands()) catalogue.push_back(entry.name);
  std::vector<std::string> routed;
  for (const Route& route : Routes()) {
    routed.emplace_back(route.name);
    ASSERT_NE(route.handler, nullptr) << route.name;
    EXPECT_NE(route.run, nullptr) << route.name << " has no code";
  }
  EXPECT_EQ(routed, catalogue);
  EXPECT_EQ(routed.size(), 43u);

  struct Case {
    const char* name;
    Handler handler;
  } cases[] = {{"clusters", Cluster},  {"logging-config-rm", Cluster}, {"workers", Worker},
               {"messages", Resource}, {"cluster-services", Resource}, {"region-set", Auth},
               {"init", Init},         {"webhook-create", Event},      {"alb-configure", Alb}};
  for (const Case& c : cases) EXPECT_EQ(FindRoute(c.name)->handler, c.handler) << c.name;
  EXPECT_EQ(FindRoute("cluster"), nullptr);
}

using UnbuiltCommand = test::CommandTest;

TEST_F(UnbuiltCommand, FailsInsteadOfDoingNothing) {
  std::istringstream in;
  std::ostringstream out;
  std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out);
  Factory f{*ui, context};
  sdk::cli::Command command;
  command.name = "region";
  sdk::cli::Context c(command, {}, {});
  Route route{"region", "Auth", Auth, nullptr};
  EXPECT_THROW(RunRoute(route, f, c), sdk::plugin::CommandStop);
  EXPECT_EQ(out.str(),
            "FAILED\nThe command region is not available in this build of the plug-in.\n\n");
}

}  // namespace
}  // namespace tq::plugin::commands
