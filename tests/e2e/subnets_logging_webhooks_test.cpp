// The subnet, log forwarding and webhook commands run as the host runs them, against the
// emulator: what they add shows up in later listings, and the service's errors end them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/emulator_process.h"

namespace tq::test {
namespace {

// The incident identifier is a fresh UUID on every error.
std::string MaskIncident(const std::string& out) {
  // The pattern includes the line break, so an identifier is masked where it ends its line; text
  // without one comes back unchanged.
  return std::regex_replace(out, std::regex("Incident ID: [0-9a-f-]+\n"), "Incident ID: <id>\n");
}

// The text after the first line that equals `heading`, or "" without one.
std::string After(const std::string& out, const std::string& heading) {
  // The heading must have a line break on both sides, so one on the very first line isn't found.
  // The 2 skips both breaks: for "VLANs" the result starts at + 5 + 2, the first character of the
  // next line.
  size_t at = out.find("\n" + heading + "\n");
  return at == std::string::npos ? "" : out.substr(at + heading.size() + 2);
}

// Gives each test its own emulator, logged-in session and seeded cluster. Tests run commands
// through session_ and then check the emulator's side with Requested, for what was sent, and
// ClusterState, for what was stored.
class AttachmentCommands : public ::testing::Test {
 protected:
  // The order matters: the emulator must run before the login and the seeding can reach it. A
  // failed ASSERT here keeps the test body from running against a half-prepared session.
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
    // One paid cluster in dal10, whose VLANs are 2234940 (private) and 2234941 (public).
    ASSERT_EQ(session_.emulator().Control("POST", "seed", Json{{"clusters", 1}}).status, 201);
  }

  // The methods and paths of the recorded requests below `prefix`.
  std::vector<std::string> Requested(const std::string& prefix) {
    // Entries keep the order of the emulator's list, and `prefix` lets a test look at one branch
    // of the service's paths alone.
    std::vector<std::string> seen;
    Json list = session_.emulator().Control("GET", "requests?path=" + prefix).json();
    for (const Json& r : list["requests"]) {
      seen.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
    }
    return seen;
  }

  // The cluster's entry in the emulator's state.
  Json ClusterState() {
    // Reads the state anew on each call and returns a copy, so a value kept by a test doesn't
    // follow later commands. Without the cluster the result is null, whose members count as size
    // 0, so a check for one entry fails instead of crashing.
    Json state = session_.emulator().Control("GET", "state").json();
    for (const Json& c : state["clusters"]) {
      if (c["cluster"]["name"] == kCluster) return c;
    }
    return nullptr;
  }

  EmulatorSession session_;
};

// Takes the three ways to attach a subnet, then the one way to detach the user's own, and checks
// both in the listing because "OK" alone doesn't show what was stored.
TEST_F(AttachmentCommands, SubnetsAddedAndRemovedShowInTheClusterDetails) {
  ProcessResult r = session_.Run({"cluster-subnet-create", kCluster, "16", "2234941"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(r.exit_status, 0);
  r = session_.Run({"cluster-subnet-add", kCluster, "1500001"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(r.exit_status, 0);
  r = session_.Run({"cluster-user-subnet-add", kCluster, "10.20.30.0/29", "2234940"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(r.exit_status, 0);

  // The table is the last part of the details, so After can compare it whole without tying the
  // test to the lines before it.
  r = session_.Run({"cluster-get", kCluster, "--showResources"});
  EXPECT_EQ(After(r.out, "VLANs"),
            "VLAN ID   Subnet CIDR      Public   User-managed   \n"
            "2234941   169.60.6.0/28    true     false   \n"
            "2234940   10.176.0.64/29   false    false   \n"
            "2234940   10.20.30.0/29    false    true   \n")
      << r.out;

  // A portable subnet is not the user's to remove; the user's own one is.
  r = session_.Run({"cluster-user-subnet-rm", kCluster, "10.176.0.64/29", "2234940"});
  EXPECT_EQ(r.out,
            "FAILED\nNo such CIDR belonging to the specified private VLAN id is bound to this "
            "cluster. Run cv tq cluster-get cluster-00001 --showResources and verify the CIDR and "
            "VLAN id.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // Same command and VLAN as the refused call; the CIDR alone decides the outcome.
  r = session_.Run({"cluster-user-subnet-rm", kCluster, "10.20.30.0/29", "2234940"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(r.exit_status, 0);
  r = session_.Run({"cluster-get", kCluster, "--showResources"});
  EXPECT_EQ(After(r.out, "VLANs").find("10.20.30.0/29"), std::string::npos) << r.out;
}

// The failures found by the command itself come first, while no request has been sent; those
// reported by the service follow and carry an error code and an incident identifier.
TEST_F(AttachmentCommands, SubnetFailuresUsageSizeAndService) {
  ProcessResult r = session_.Run({"cluster-subnet-add", kCluster});
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the rest of the usage text open.
  EXPECT_EQ(r.out.rfind("FAILED\nIncorrect Usage.\n\nNAME:\n", 0), 0u) << r.out;
  EXPECT_EQ(r.exit_status, 1);
  r = session_.Run({"cluster-subnet-create", kCluster, "24", "2234941"});
  EXPECT_EQ(r.out,
            "FAILED\nThe size of the portable subnet requested to be created is invalid. It should "
            "be 8, 16, 32 or 64.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // Must stay ahead of the calls below, which do reach the service. It shows that the missing
  // argument and the size 24 were rejected locally.
  EXPECT_TRUE(Requested("/v1/clusters").empty());

  r = session_.Run({"cluster-subnet-add", "nope", "1500001"});
  EXPECT_EQ(MaskIncident(r.out),
            "FAILED\n\nThe specified cluster could not be found: nope. (E0010)\n"
            "Incident ID: <id>\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // The address lacks its prefix length. The command passes it on, and the service is the one to
  // reject it, as the incident line shows.
  r = session_.Run({"cluster-user-subnet-add", kCluster, "10.20.30.0", "2234940"});
  EXPECT_EQ(MaskIncident(r.out),
            "FAILED\n\nThe CIDR '10.20.30.0' is not valid. (E0012)\nIncident ID: <id>\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

// Follows two configurations from creation to removal, one for a namespace and one for the worker
// logs, plus a third that comes from an update. Each step relies on what the earlier ones left in
// the emulator.
TEST_F(AttachmentCommands, LoggingConfigurationsLifeCycle) {
  // Without --logsource, a namespace is enough to select the namespace logs. The type is accepted
  // in capitals and listed in lower case, and the port falls back to 514.
  ProcessResult r = session_.Run({"logging-config-create", kCluster, "-n", "default", "--type",
                                  "SYSLOG", "--hostname", "logs.example"});
  EXPECT_EQ(r.out,
            "Creating logging configuration for namespaces logs in cluster cluster-00001...\n"
            "OK\n"
            "Namespace   Host           Port   Protocol   \n"
            "default     logs.example   514    syslog   \n");
  EXPECT_EQ(r.exit_status, 0);

  r = session_.Run({"logging-config-create", kCluster, "--logsource", "worker", "--type", "syslog",
                    "--hostname", "10.0.0.5", "--port", "5514"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  std::istringstream lines(r.out);
  std::string line, id;
  // Three blanks on both sides pick the table row and not the "for worker logs" line above it. The
  // identifier is the row's text up to its first blank; without such a row it stays empty.
  while (std::getline(lines, line)) {
    if (line.find("   worker   ") != std::string::npos) id = line.substr(0, line.find(' '));
  }
  // A UUID is 36 characters long. The test stops here otherwise, because the expected texts and
  // the removal below are built from this value.
  ASSERT_EQ(id.size(), 36u) << r.out;
  // The Id column is 36 wide plus three blanks; "Id" takes 2 of these 39, which leaves 37 blanks.
  EXPECT_EQ(r.out,
            "Creating logging configuration for worker logs in cluster cluster-00001...\n"
            "OK\n"
            "Id" +
                std::string(37, ' ') + "Source   Host       Port   Protocol   Paths   \n" + id +
                "   worker   10.0.0.5   5514   syslog     /var/log/syslog,/var/log/auth.log   "
                "\n");

  // No "*" entry exists yet, so the update adds one; the "default" entry keeps its own host, as
  // the next listing shows.
  r = session_.Run({"logging-config-update", kCluster, "--type", "syslog", "--hostname", "h2"});
  EXPECT_EQ(r.out,
            "No namespace given, setting configuration for all namespaces.\n"
            "Updating log forwarding configuration for * in cluster cluster-00001...\n"
            "OK\n"
            "Namespace   Host   Port   Protocol   \n"
            "*           h2     514    syslog   \n");
  EXPECT_EQ(r.exit_status, 0);

  r = session_.Run({"logging-config-get", kCluster});
  EXPECT_EQ(r.out,
            "Retrieving cluster cluster-00001 logging configurations...\nOK\n"
            "Logging Configurations\n"
            "Id" +
                std::string(37, ' ') + "Source   Host       Port   Protocol   Paths   \n" + id +
                "   worker   10.0.0.5   5514   syslog     /var/log/syslog,/var/log/auth.log   "
                "\n\n"
                "Container Log Namespace Configurations\n"
                "Namespace   Host           Port   Protocol   \n"
                "default     logs.example   514    syslog   \n"
                "*           h2             514    syslog   \n");

  // A worker configuration is removed by its identifier, a namespace configuration by the
  // namespace's name.
  r = session_.Run({"logging-config-rm", kCluster, "--id", id});
  EXPECT_EQ(r.out, "Deleting logging configuration " + id + " in cluster cluster-00001...\nOK\n");
  r = session_.Run({"logging-config-rm", kCluster, "-n", "default"});
  EXPECT_EQ(r.out,
            "Deleting log forwarding configuration for default in cluster cluster-00001...\nOK\n");
  r = session_.Run({"logging-config-get", kCluster, "--logsource", "namespaces"});
  EXPECT_EQ(r.out,
            "Retrieving cluster cluster-00001 logging configurations...\nOK\n"
            "Container Log Namespace Configurations\n"
            "Namespace   Host   Port   Protocol   \n"
            "*           h2     514    syslog   \n");
  // The listing above was limited to namespaces and couldn't show a worker configuration left
  // behind; the count in the state covers both kinds.
  EXPECT_EQ(ClusterState()["logging"].size(), 1u);
}

TEST_F(AttachmentCommands, LoggingFailuresFlagsAndService) {
  // Creation needs a namespace or a log source, unlike the update, which falls back to all
  // namespaces.
  ProcessResult r = session_.Run({"logging-config-create", kCluster, "--type", "syslog"});
  EXPECT_EQ(r.out, "FAILED\nParameter --logsource is required\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  r = session_.Run({"logging-config-rm", kCluster});
  EXPECT_EQ(r.out, "FAILED\nParameter --namespace or --id is required\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  r = session_.Run(
      {"logging-config-update", kCluster, "--type", "syslog", "--logsource", "worker"});
  EXPECT_EQ(r.out.rfind("FAILED\nIncorrect Usage.\n\nNAME:\n", 0), 0u) << r.out;
  EXPECT_EQ(r.exit_status, 1);
  // Holds only before the calls below, which send requests; the three failures so far ended inside
  // the command.
  EXPECT_TRUE(Requested("/v1/logging").empty());

  // The progress line is printed before the service answers, so it precedes the failure.
  r = session_.Run({"logging-config-get", "nope"});
  EXPECT_EQ(MaskIncident(r.out),
            "Retrieving cluster nope logging configurations...\n"
            "FAILED\n\nThe specified cluster could not be found: nope. (E0010)\n"
            "Incident ID: <id>\n\n");
  EXPECT_EQ(r.exit_status, 1);
  r = session_.Run({"logging-config-create", kCluster, "--logsource", "worker", "--type", "udp"});
  EXPECT_EQ(MaskIncident(r.out),
            "Creating logging configuration for worker logs in cluster cluster-00001...\n"
            "FAILED\n\nThe logging type 'udp' is not syslog or nuvari. (E0012)\n"
            "Incident ID: <id>\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

// No level is passed, so the stored "Warning" is the default. The output doesn't mention it, hence
// the look into the emulator's state.
TEST_F(AttachmentCommands, WebhookIsRegisteredWithTheDefaultLevel) {
  ProcessResult r = session_.Run({"webhook-create", "--cluster", kCluster, "--type", "slack",
                                  "--url", "https://hooks.example/T1"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(r.exit_status, 0);
  Json hooks = ClusterState()["webhooks"];
  // Stops the test unless there is exactly one entry, as the checks below index it.
  ASSERT_EQ(hooks.size(), 1u) << hooks.dump();
  EXPECT_EQ(hooks[0]["level"], "Warning");
  EXPECT_EQ(hooks[0]["url"], "https://hooks.example/T1");

  // A missing type is caught by the command, while an unknown one, as in the next call, is left to
  // the service to reject.
  r = session_.Run({"webhook-create", "--cluster", kCluster, "--url", "https://hooks.example/T1"});
  EXPECT_EQ(r.out, "FAILED\nParameter --type is required\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  r = session_.Run({"webhook-create", "--cluster", kCluster, "--type", "teams", "--url",
                    "https://hooks.example/T1"});
  EXPECT_EQ(MaskIncident(r.out),
            "FAILED\n\nThe webhook type 'teams' is not supported. (E0012)\nIncident ID: <id>\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // Neither failed call left a second webhook behind.
  EXPECT_EQ(ClusterState()["webhooks"].size(), 1u);
}

}  // namespace
}  // namespace tq::test
