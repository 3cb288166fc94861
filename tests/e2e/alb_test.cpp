// The ALB commands run as the host runs them, against the emulator.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/emulator_process.h"

namespace tq::test {
namespace {

// Replaces each incident ID, which differs from run to run, so that whole outputs can be compared.
// An ID that is not 36 characters of lower-case hex digits and hyphens stays as it is and fails
// the comparison.
std::string WithoutIncident(const std::string& out) {
  return std::regex_replace(out, std::regex("Incident ID: [0-9a-f-]{36}"), "Incident ID: X");
}

class AlbCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty string means success. A fatal failure in the set-up keeps the test body from
    // running.
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
    ControlAnswer a = session_.emulator().Control("POST", "seed", Json{{"clusters", 1}});
    ASSERT_EQ(a.status, 201) << a.body;
    // The seeded cluster's ID is random; its ALBs carry it.
    Json albs = Json::parse(session_.Run({"albs", "--cluster", "cluster-00001", "--json"}).out,
                            nullptr, false);
    // Output that is not JSON parses to a discarded value instead of throwing; it fails this
    // check, before the first element is read.
    ASSERT_TRUE(albs.is_array() && albs.size() == 2);
    cluster_id_ = albs[0]["clusterID"];
    private_ = "private-cr" + cluster_id_ + "-alb1";
    public_ = "public-cr" + cluster_id_ + "-alb1";
    // Forgets the requests made by the set-up, so that a test sees just its own.
    session_.emulator().Control("DELETE", "requests");
  }

  std::vector<std::string> Requested(const std::string& prefix) {
    return session_.emulator().RequestLines(prefix);
  }

  EmulatorSession session_;
  std::string cluster_id_, private_, public_;
};

TEST_F(AlbCommands, AlbTypes) {
  ProcessResult r = session_.Run({"alb-types"});
  EXPECT_EQ(r.out, "OK\nALBs   \nprivate   \npublic   \n");
  EXPECT_EQ(r.exit_status, 0);
  r = session_.Run({"alb-types", "-s"});
  EXPECT_EQ(r.out, "   \nprivate   \npublic   \n");
  r = session_.Run({"alb-types", "--json"});
  EXPECT_EQ(r.out, "[\n    \"private\",\n    \"public\"\n]");

  ControlAnswer a = session_.emulator().Control(
      "POST", "answers",
      Json{{"method", "GET"},
           {"path", "/v1/alb/albtypes"},
           {"status", 503},
           {"json", Json{{"incidentID", "9c0ffee0-0000-4000-8000-000000000001"},
                         {"code", "E0500"},
                         {"description", "ALB types are not available."},
                         {"recoveryCLI", "Try again later."},
                         {"type", "General"}}}});
  ASSERT_EQ(a.status, 201) << a.body;
  // Tried once: a 503 is otherwise tried again.
  r = session_.Run({"alb-types"}, {{"CORVEL_TQ_RETRIES", "0"}});
  EXPECT_EQ(r.out,
            "FAILED\n\nALB types are not available.  Try again later. (E0500)\n"
            "Incident ID: 9c0ffee0-0000-4000-8000-000000000001\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(AlbCommands, AlbsListTheClusterOfTheFlag) {
  ProcessResult r = session_.Run({"albs", "--cluster", "cluster-00001"});
  EXPECT_EQ(r.out,
            "OK\n"
            "ALB ID                                            Enabled   Status     Type      "
            "ALB IP   \n" +
                private_ + "   false     disabled   private   -   \n" + public_ +
                "    true      enabled    public    -   \n");
  EXPECT_EQ(r.exit_status, 0);
  r = session_.Run({"albs", "--cluster", "cluster-00001", "-s"});
  // The empty heading is as wide as the columns: 47 for the private ALB's ID, 5 for "false", 8 for
  // "disabled" and 7 for "private", each with three blanks after it. The last column is not padded
  // and adds just its own three. The public ID is one character shorter, hence the extra blank in
  // its row.
  EXPECT_EQ(r.out, std::string(47 + 3 + 5 + 3 + 8 + 3 + 7 + 3 + 3, ' ') + "\n" + private_ +
                       "   false   disabled   private   -   \n" + public_ +
                       "    true    enabled    public    -   \n");

  r = session_.Run({"albs"});
  EXPECT_EQ(r.out, "FAILED\nParameter --cluster is required\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  r = session_.Run({"albs", "--cluster", " "});
  EXPECT_TRUE(IsUsage(r)) << r.out;
  // The listings above also asked under /v1/alb; without this they would appear in the comparison
  // below.
  session_.emulator().Control("DELETE", "requests");
  r = session_.Run({"albs", "--cluster", "../nope"});
  EXPECT_EQ(WithoutIncident(r.out),
            "FAILED\n\nThe specified cluster could not be found: ../nope. (E0010)\n"
            "Incident ID: X\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // The slash is sent as %2F, so the name stays a single path segment and the service looks it up
  // as typed.
  EXPECT_EQ(Requested("/v1/alb"), std::vector<std::string>{"GET /v1/alb/clusters/..%2Fnope"});
}

TEST_F(AlbCommands, AlbGetDetailsAndJSON) {
  ProcessResult r = session_.Run({"alb-get", "--albID", private_});
  EXPECT_EQ(r.out, "Retrieving alb " + private_ + "...\nOK\nALB ID:\t\t\t" + private_ +
                       "\nCluster ID:\t\t" + cluster_id_ +
                       "\nType:\t\t\tprivate\nStatus:\t\t\tdisabled\nEnabled:\t\tfalse\n"
                       "ALB IP\t\t\t-\nReplicas\t\t2\n");
  EXPECT_EQ(r.exit_status, 0);
  r = session_.Run({"alb-get", "--albID", public_, "--json"});
  Json alb = Json::parse(r.out, nullptr, false);
  // A search that may match at position 0 alone, so this tests the start of the text. It pins the
  // indentation and albID as the first key, which the parsed value would not show.
  EXPECT_EQ(r.out.rfind("{\n    \"albID\": \"" + public_ + "\",\n", 0), 0u) << r.out;
  EXPECT_EQ(alb["enable"], true);
}

TEST_F(AlbCommands, AlbGetFailures) {
  EXPECT_EQ(session_.Run({"alb-get"}).out, "FAILED\nParameter --albID is required\n\n\n");
  EXPECT_TRUE(IsUsage(session_.Run({"alb-get", "--albID", "PUBLIC-ALB1"})));
  // A missing ID and one in capitals are both refused before a request is sent.
  EXPECT_TRUE(Requested("/v1/alb").empty());

  // This ID ends like a valid one and passes the command's own check, so it is the service that
  // refuses it.
  ProcessResult r = session_.Run({"alb-get", "--albID", "alb1/../" + public_});
  EXPECT_EQ(WithoutIncident(r.out), "Retrieving alb alb1/../" + public_ +
                                        "...\nFAILED\n\nThe ALB alb1/../" + public_ +
                                        " could not be found. (E0015)\nIncident ID: X\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Requested("/v1/alb"),
            std::vector<std::string>{"GET /v1/alb/albs/alb1%2F..%2F" + public_});
}

TEST_F(AlbCommands, AlbConfigureEnablesAndDisables) {
  ProcessResult r =
      session_.Run({"alb-configure", "--albID", private_, "--enable", "--user-ip", "10.177.0.9"});
  EXPECT_EQ(r.out, "Configuring ALB...\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  r = session_.Run({"alb-configure", "--albID", public_, "--disable", "--user-ip", "10.1.1.1"});
  EXPECT_EQ(r.out, "Configuring ALB...\nOK\n");
  EXPECT_EQ(Requested("/v1/alb"),
            (std::vector<std::string>{
                R"(POST /v1/alb/albs {"albID":")" + private_ +
                    R"(","clusterID":"","name":"","albType":"","enable":true,"state":"",)"
                    R"("createdDate":"","numOfInstances":"2","resize":false,)"
                    R"("albip":"10.177.0.9","location":""})",
                "DELETE /v1/alb/albs/" + public_}));

  r = session_.Run({"albs", "--cluster", "cluster-00001", "-s"});
  // The two ALBs have swapped states, so the longest values, and with them the heading's width,
  // are the same as before. The address is longer than "-" but stands in the unpadded last column.
  EXPECT_EQ(r.out, std::string(47 + 3 + 5 + 3 + 8 + 3 + 7 + 3 + 3, ' ') + "\n" + private_ +
                       "   true    enabled    private   10.177.0.9   \n" + public_ +
                       "    false   disabled   public    -   \n");
}

TEST_F(AlbCommands, AlbConfigureFailures) {
  // In turn: no action chosen, both actions at once, and an ID without the "-alb1" ending. The
  // progress line is printed before these checks.
  for (auto args :
       {std::vector<std::string>{"alb-configure", "--albID", "x-alb1"},
        std::vector<std::string>{"alb-configure", "--albID", "x-alb1", "--enable", "--disable"},
        std::vector<std::string>{"alb-configure", "--albID", "x", "--enable"}}) {
    ProcessResult r = session_.Run(args);
    EXPECT_TRUE(IsUsage(r, "Configuring ALB...\n")) << r.out;
  }
  ProcessResult r = session_.Run({"alb-configure", "--enable"});
  EXPECT_EQ(r.out, "Configuring ALB...\nFAILED\nParameter --albID is required\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // None of the four refused calls reached the service.
  EXPECT_TRUE(Requested("/v1/alb").empty());

  // A well-formed but unknown ID passes the local check and fails at the service.
  r = session_.Run({"alb-configure", "--albID", "nope-alb1", "--disable"});
  EXPECT_EQ(WithoutIncident(r.out),
            "Configuring ALB...\nFAILED\n\nThe ALB nope-alb1 could not be found. (E0015)\n"
            "Incident ID: X\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

}  // namespace
}  // namespace tq::test
