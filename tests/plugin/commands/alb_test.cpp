/*
 * Runs the ALB commands through the shared command fixture and compares their printed text,
 * character by character in most places, with what the user should see. Each test first registers
 * HTTP replies by method and path, then calls Run, then looks at the output and, where it matters,
 * at the recorded requests. Expected paths are written in their escaped form, so they also check
 * how names given by the user are put into a URL.
 */
#include "plugin/commands/alb/alb.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/plugin/commands/command_fixture.h"

namespace tq::plugin::commands::alb {
namespace {

using AlbCommands = test::CommandTest;

TEST_F(AlbCommands, AlbTypesAsTableSilentAndJSON) {
  http.On("GET", "/v1/alb/albtypes", 200, R"(["public","private"])", 3);
  // Cells in the last column are not padded to a common width but simply followed by three spaces.
  // With -s the "OK" line goes and the heading becomes blank, which leaves a line of just those
  // three spaces.
  EXPECT_EQ(Run({"alb-types"}).out, "OK\nALBs   \npublic   \nprivate   \n");
  EXPECT_EQ(Run({"alb-types", "-s"}).out, "   \npublic   \nprivate   \n");
  EXPECT_EQ(Run({"alb-types", "--json"}).out, "[\n    \"public\",\n    \"private\"\n]");
}

TEST_F(AlbCommands, AlbsListsTheClusterOfTheFlag) {
  const std::string body =
      R"({"id":"c1","alb":[{"albID":"public-c1-alb1","enable":true,"state":"enabled",)"
      R"("albType":"public","albip":"169.1.1.1"},{"albID":"private-c1-alb1","albType":"private"}]})";
  // The flag value " c 1 " loses its outer spaces, and the inner one is escaped, giving c%201.
  http.On("GET", "/v1/alb/clusters/c%201", 200, body, 3);
  EXPECT_EQ(Run({"albs", "--cluster", " c 1 "}).out,
            "OK\n"
            "ALB ID            Enabled   Status    Type      ALB IP   \n"
            "public-c1-alb1    true      enabled   public    169.1.1.1   \n"
            "private-c1-alb1   false     -         private   -   \n");
  // The blank heading line is as wide as the columns: 15+3 for the IDs, 5+3 for "false", 7+3 for
  // "enabled", 7+3 for "private" and 3 for the empty last cell make 49. Blank headings no longer
  // widen a column, so Enabled shrinks from 10 to 8.
  EXPECT_EQ(Run({"albs", "--cluster", "c 1", "-s"}).out,
            std::string(49, ' ') +
                "\n"
                "public-c1-alb1    true    enabled   public    169.1.1.1   \n"
                "private-c1-alb1   false   -         private   -   \n");
  // The JSON form prints only the list under "alb", not the cluster record around it.
  Result r = Run({"albs", "--cluster", "c 1", "--json"});
  EXPECT_TRUE(r.out.starts_with("[\n    {\n        \"albID\": \"public-c1-alb1\",")) << r.out;

  // A missing flag and a blank one fail differently: the first names the parameter, the second is
  // a usage error.
  r = Run({"albs"});
  EXPECT_EQ(r.out, "FAILED\nParameter --cluster is required\n\n");
  r = Run({"albs", "--cluster", "  "});
  EXPECT_TRUE(r.out.starts_with("FAILED\nIncorrect Usage.\n\n")) << r.out;
}

TEST_F(AlbCommands, AlbGetDetailsJSONAndIDsThatAreNotALBs) {
  const std::string body =
      R"({"albID":"private-c1-alb1","clusterID":"c1","albType":"private","state":"disabled",)"
      R"("enable":false,"numOfInstances":"2"})";
  http.On("GET", "/v1/alb/albs/private-c1-alb1", 200, body, 2);
  EXPECT_EQ(Run({"alb-get", "--albID", "private-c1-alb1"}).out,
            "Retrieving alb private-c1-alb1...\nOK\n"
            "ALB ID:\t\t\tprivate-c1-alb1\nCluster ID:\t\tc1\nType:\t\t\tprivate\n"
            "Status:\t\t\tdisabled\nEnabled:\t\tfalse\nALB IP\t\t\t-\nReplicas\t\t2\n");
  Result r = Run({"alb-get", "--albID", "private-c1-alb1", "--json"});
  EXPECT_TRUE(r.out.starts_with("{\n    \"albID\": \"private-c1-alb1\",")) << r.out;

  // None of these IDs contains "alb" in small letters. They are refused before the "Retrieving"
  // line is printed.
  for (const char* id : {"public-c1", "public-c1-ALB1", "   "}) {
    r = Run({"alb-get", "--albID", id});
    EXPECT_TRUE(r.out.starts_with("FAILED\nIncorrect Usage.\n\n")) << id << r.out;
  }
  EXPECT_EQ(Run({"alb-get"}).out, "FAILED\nParameter --albID is required\n\n");

  // This ID does contain "alb" and is sent, but its slashes become %2F, so it stays a single path
  // segment and cannot lead to another resource.
  http.On("GET", "/v1/alb/albs/alb%2F..%2F..%2Fclusters", 404,
          R"({"incidentID":"i-3","code":"E0101","description":"No such ALB.","type":"NotFound"})");
  r = Run({"alb-get", "--albID", "alb/../../clusters"});
  EXPECT_EQ(r.out,
            "Retrieving alb alb/../../clusters...\nFAILED\n\nNo such ALB. (E0101)\n"
            "Incident ID: i-3\n");
}

TEST_F(AlbCommands, AlbConfigureEnablesWithTwoReplicasAndDisablesByID) {
  http.On("POST", "/v1/alb/albs", 200, "{}");
  Result r =
      Run({"alb-configure", "--albID", "private-c1-alb1", "--enable", "--user-ip", " 10.1.2.3 "});
  EXPECT_EQ(r.out, "Configuring ALB...\nOK\n");
  // Enabling sends a whole ALB record, blank fields included, with two replicas as the text "2"
  // and the address trimmed.
  EXPECT_EQ(http.requests.at(0).body,
            R"({"albID":"private-c1-alb1","clusterID":"","name":"","albType":"","enable":true,)"
            R"("state":"","createdDate":"","numOfInstances":"2","resize":false,)"
            R"("albip":"10.1.2.3","location":""})");

  http.On("DELETE", "/v1/alb/albs/private-c1-alb1", 204, "");
  r = Run({"alb-configure", "--albID", "private-c1-alb1", "--disable"});
  EXPECT_EQ(r.out, "Configuring ALB...\nOK\n");
  // Requests pile up across runs, so index 1 is the DELETE. The ID travels in its path and the
  // body is empty.
  EXPECT_EQ(http.requests.at(1).body, "");
}

TEST_F(AlbCommands, AlbConfigureNeedsExactlyOneOfEnableAndDisable) {
  // The rows give neither switch, both switches, and one switch with an ID that lacks "alb".
  for (auto args :
       {std::vector<std::string>{"alb-configure", "--albID", "x-alb1"},
        std::vector<std::string>{"alb-configure", "--albID", "x-alb1", "--enable", "--disable"},
        std::vector<std::string>{"alb-configure", "--albID", "nope", "--enable"}}) {
    Result r = Run(args);
    EXPECT_TRUE(r.out.starts_with("Configuring ALB...\nFAILED\nIncorrect Usage.\n\n")) << r.out;
    EXPECT_TRUE(r.failed);
  }
  // The progress line is printed before the check, yet no request may go out.
  EXPECT_TRUE(http.requests.empty());
}

}  // namespace
}  // namespace tq::plugin::commands::alb
