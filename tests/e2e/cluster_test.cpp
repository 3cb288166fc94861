// clusters, cluster-get and kube-versions run as the host runs them, against the emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/emulator_process.h"

namespace tq::test {
namespace {

// Holds a single %s, which Note fills in. The tests compare whole outputs, so the wording and the
// one closing newline must match the command's text exactly.
const char kNote[] =
    "* Run cluster-update to update to version %s. For update steps and Kubernetes version "
    "notes, see the docs: "
    "https://docs.cloud.nuvari.com/docs/containers/tq_cluster.html#tq_cluster_update\n";

// Replaces the two characters of %s in a copy of the text, so Note("1.9.7") reads "update to
// version 1.9.7." and kNote stays as it is.
std::string Note(const std::string& version) {
  std::string text = kNote;
  return text.replace(text.find("%s"), 2, version);
}

// A service date `days` days before now, in the service's form.
std::string DaysAgo(int days) {
  // Counts in whole days of 86,400 seconds, so DaysAgo(3) lies 259,200 seconds back. The time is
  // broken down as UTC, which is what makes the fixed +0000 in the format true. The result has 24
  // characters and fits the buffer.
  std::time_t t = std::time(nullptr) - days * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+0000", &tm);
  return text;
}

// Every test gets a fresh emulator with a logged-in session, so queued answers, seeded clusters
// and recorded requests do not carry over from one test to another. A test either queues an exact
// answer with Answer or lets the emulator reply from its own data, runs the command through
// session_, and compares what it printed. Requested then shows which calls were really made.
class ClusterCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
  }

  // Queues `json` as the answer to the next GET of `path`.
  void Answer(const std::string& path, const Json& json, int status = 200) {
    // The path is matched together with its query, so a test for cluster-get has to queue the form
    // with showResources=true or showResources=false that the command will ask for.
    ControlAnswer a = session_.emulator().Control(
        "POST", "answers",
        Json{{"method", "GET"}, {"path", path}, {"status", status}, {"json", json}});
    ASSERT_EQ(a.status, 201) << a.body;
  }

  // The paths of the recorded requests below `prefix`.
  std::vector<std::string> Requested(const std::string& prefix) {
    // The paths come back with their query strings, in the order of the emulator's list. An empty
    // result means that no request below the prefix was recorded.
    std::vector<std::string> paths;
    Json list = session_.emulator().Control("GET", "requests?path=" + prefix).json();
    for (const Json& r : list["requests"]) paths.push_back(r["path"].get<std::string>());
    return paths;
  }

  // The rows differ in what the table must handle. alpha runs its target version, beta and gamma
  // are behind theirs, and delta has no target. beta also lacks a state and has a date that is not
  // a timestamp, while gamma lacks a date and a datacenter.
  static Json FourClusters() {
    auto cluster = [](const char* name, const char* id, const char* state, std::string created,
                      int workers, const char* dc, const char* master, const char* target) {
      return Json{{"id", id},
                  {"name", name},
                  {"dataCenter", dc},
                  {"state", state},
                  {"createdDate", created},
                  {"workerCount", workers},
                  {"masterKubeVersion", master},
                  {"targetVersion", target}};
    };
    return Json::array({
        cluster("alpha", "a1", "normal", DaysAgo(3), 3, "dal10", "1.9.7_1502", "1.9.7"),
        cluster("beta", "b2", "", "yesterday", 0, "dal12", "1.8.15_1504", "1.9.7"),
        cluster("gamma", "c3", "deploying", "", 1, "", "1.9.7_1502", "1.10.1"),
        cluster("delta", "d4", "normal", DaysAgo(3), 2, "fra02", "1.10.1_1500", ""),
    });
  }

  EmulatorSession session_;
};

// Nothing is queued or seeded here, so the empty list is the emulator's own answer. With no rows,
// each column is as wide as its heading plus three blanks.
TEST_F(ClusterCommands, ClustersOfAnEmptyAccountPrintOnlyTheHeadings) {
  ProcessResult r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, "OK\nName   ID   State   Created   Workers   Datacenter   Version   \n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(ClusterCommands, ClustersMarkOutdatedVersionsAndNameTheLastTarget) {
  // 1.9.7_1502 with target 1.9.7 gets no star, so the part after the underscore does not make a
  // version outdated; with target 1.10.1 the same version does get one. Empty fields print as "-",
  // and "yesterday" passes through unchanged. The single note names 1.10.1, the target of gamma,
  // which is the last starred row.
  Answer("/v1/clusters", FourClusters());
  ProcessResult r = session_.Run({"clusters"});
  EXPECT_EQ(r.out,
            "OK\n"
            "Name    ID   State       Created      Workers   Datacenter   Version   \n"
            "alpha   a1   normal      3 days ago   3         dal10        1.9.7_1502   \n"
            "beta    b2   -           yesterday    0         dal12        1.8.15_1504*   \n"
            "gamma   c3   deploying   -            1         -            1.9.7_1502*   \n"
            "delta   d4   normal      3 days ago   2         fra02        1.10.1_1500   \n"
            "\n" +
                Note("1.10.1") + "\n");
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(ClusterCommands, ClustersSilentLeaveOutOkAndHeadingsButKeepTheNote) {
  Answer("/v1/clusters", FourClusters());
  ProcessResult r = session_.Run({"clusters", "-s"});
  // The heading row is still printed, but with empty cells, and so no longer widens the columns.
  // Workers shrinks from ten characters, seven for the heading and three blanks, to four.
  EXPECT_EQ(r.out,
            "                                                     \n"
            "alpha   a1   normal      3 days ago   3   dal10   1.9.7_1502   \n"
            "beta    b2   -           yesterday    0   dal12   1.8.15_1504*   \n"
            "gamma   c3   deploying   -            1   -       1.9.7_1502*   \n"
            "delta   d4   normal      3 days ago   2   fra02   1.10.1_1500   \n"
            "\n" +
                Note("1.10.1") + "\n");
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(ClusterCommands, ClustersAsJSONWriteOnlyTheIndentedList) {
  Answer("/v1/clusters", FourClusters());
  ProcessResult r = session_.Run({"clusters", "--json"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out.rfind("[\n    {\n        \"id\": \"a1\",\n        \"name\": \"alpha\",", 0), 0u)
      << r.out;
  ASSERT_FALSE(r.out.empty());
  // The closing bracket must be the very last character, so neither a newline nor the update note
  // may follow the list.
  EXPECT_EQ(r.out.back(), ']');
  // With exceptions turned off, bad input yields a discarded value. The next assertion then fails
  // and shows the output, where a throw would hide it.
  Json list = Json::parse(r.out, nullptr, false);
  ASSERT_TRUE(list.is_array()) << r.out;
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3]["name"], "delta");
  // The JSON form keeps the date as the service sent it, with no "3 days ago" style of rewriting.
  EXPECT_EQ(list[1]["createdDate"], "yesterday");
}

// The libraries the loader looked for in the runs logged to `log_dir` with LD_DEBUG=libs.
std::set<std::string> LibrariesLookedFor(const std::string& log_dir) {
  std::set<std::string> names;
  const std::string tag = "find library=";
  // The loader writes a separate log for each process, with the process id added to the file name,
  // so the whole directory has to be read.
  for (const auto& entry : std::filesystem::directory_iterator(log_dir)) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::size_t at = line.find(tag);
      if (at == std::string::npos) continue;
      at += tag.size();
      // The name ends at the next blank: "find library=libcurl.so.4 [0]; searching" gives
      // "libcurl.so.4". Without a blank the length becomes huge and substr stops at the end of the
      // line. The set drops repeats and order, so two runs can be compared by names alone.
      names.insert(line.substr(at, line.find(' ', at) - at));
    }
  }
  return names;
}

// A listing of 1,000 clusters is well above the size the quick decoder takes: its runs must
// load no library that a run on a small listing does not load (a second C++ runtime came
// that way). A sanitizer build has libstdc++ from the start, in both runs alike.
TEST_F(ClusterCommands, LargeListingsLoadNoLibraryOfTheirOwn) {
  const std::string log_dir = session_.home() + "/loader";
  auto run = [&](const std::vector<std::string>& args, std::set<std::string>* libraries) {
    // Cleared before each run, or the libraries of an earlier run would be counted for the next
    // one as well.
    std::filesystem::remove_all(log_dir);
    std::filesystem::create_directories(log_dir);
    ProcessResult r =
        session_.Run(args, {{"LD_DEBUG", "libs"}, {"LD_DEBUG_OUTPUT", log_dir + "/ld"}});
    *libraries = LibrariesLookedFor(log_dir);
    return r;
  };
  std::set<std::string> small;
  Answer("/v1/clusters", FourClusters());
  ProcessResult r = run({"clusters", "-s"}, &small);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // The eight lines are the blank heading row, four clusters, an empty line, the note and a
  // closing empty line.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 8) << r.out;
  // The log is there: the HTTP library is opened by every listing.
  EXPECT_TRUE(std::any_of(small.begin(), small.end(), [](const std::string& name) {
    // Without this check, two empty sets would compare equal below and the test would pass without
    // having seen any log.
    return name.find("libcurl") != std::string::npos;
  }));

  // The one queued answer was used by the small run, so from here on the listings come from the
  // seeded clusters.
  ASSERT_EQ(session_.emulator().Control("POST", "seed", Json{{"clusters", 1000}}).status, 201);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"clusters", "-s"}, {"clusters", "--json", "-s"}}) {
    // The second argument tells the two forms apart, so the order of the arguments in the list
    // above matters.
    const std::string& kind = args[1];
    std::set<std::string> large;
    r = run(args, &large);
    EXPECT_EQ(r.exit_status, 0) << kind << r.err;
    EXPECT_EQ(r.err, "") << kind;
    if (kind == "-s") {
      // One blank heading row and 1000 clusters. The count leaves no room for an update note.
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1001) << r.out.substr(0, 300);
      // The newline in front and the blank behind pin the match to a full name at the start of a
      // row.
      EXPECT_NE(r.out.find("\ncluster-01000 "), std::string::npos);
    } else {
      Json list = Json::parse(r.out, nullptr, false);
      ASSERT_TRUE(list.is_array()) << r.out.substr(0, 300);
      ASSERT_EQ(list.size(), 1000u);
      EXPECT_EQ(list[999]["name"], "cluster-01000");
    }
    // The sets must be equal in both directions, so a library that only the small run looked for
    // fails the test too.
    EXPECT_EQ(large, small) << kind;
  }
}

TEST_F(ClusterCommands, ClusterGetWithoutANameFailsBeforeAnyRequest) {
  ProcessResult r = session_.Run({"cluster-get"});
  EXPECT_EQ(r.out, "FAILED\nCluster name or id is required.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // The output alone could not show this: the name has to be checked before the service is called.
  EXPECT_TRUE(Requested("/v1/clusters").empty());
}

TEST_F(ClusterCommands, ClusterGetOfAnUnknownClusterShowsTheServiceError) {
  // The record has four fields but the expected text uses three: the description, the code in
  // parentheses behind it, and the incident ID on a line of its own. The type is not printed.
  Answer("/v1/clusters/nope?showResources=false",
         Json{{"incidentID", "4f1e2d"},
              {"code", "E0006"},
              {"description", "The specified cluster could not be found."},
              {"type", "Provisioning"}},
         404);
  ProcessResult r = session_.Run({"cluster-get", "nope"});
  EXPECT_EQ(r.out,
            "Retrieving cluster nope...\n"
            "FAILED\n"
            "\n"
            "The specified cluster could not be found. (E0006)\n"
            "Incident ID: 4f1e2d\n"
            "\n");
  EXPECT_EQ(r.exit_status, 1);

  // The emulator's own answer for a cluster it does not know.
  r = session_.Run({"cluster-get", "missing"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out.rfind("Retrieving cluster missing...\nFAILED\n\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nIncident ID: "), std::string::npos) << r.out;
}

// The failure output is drawn from the record itself; the trace still shows the record as the
// compact JSON the service's answer is re-encoded to.
TEST_F(ClusterCommands, AServiceErrorIsPrintedFromItsRecordAndTracedAsCompactJSON) {
  // The fields are written here in another order than the trace expects, and "extra" is missing
  // from the expected trace. This shows that the trace is encoded from the record's known fields
  // and is not a copy of the answer's body.
  Answer("/v1/clusters/nope?showResources=false",
         Json{{"type", "Provisioning"},
              {"recoveryCLI", "Run cv tq clusters."},
              {"description", "The specified cluster could not be found."},
              {"code", "E0006"},
              {"incidentID", "4f1e2d"},
              {"extra", true}},
         404);
  ProcessResult r = session_.Run({"cluster-get", "nope"}, {{"CORVEL_TRACE", "true"}});
  // The recovery text follows the description after two blanks and comes before the code. Standard
  // output has to match in full, so the trace must not leak into it.
  EXPECT_EQ(r.out,
            "Retrieving cluster nope...\n"
            "FAILED\n"
            "\n"
            "The specified cluster could not be found.  Run cv tq clusters. (E0006)\n"
            "Incident ID: 4f1e2d\n"
            "\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("Failing with error: "
                       R"({"incidentID":"4f1e2d","code":"E0006","description":"The specified )"
                       R"(cluster could not be found.","recoveryCLI":"Run cv tq clusters.",)"
                       R"("type":"Provisioning"})"
                       "\n"),
            std::string::npos)
      << r.err;
}

// Chosen to reach the less common output: a version behind its target, an empty ingress secret,
// one add-on that is off, and a second VLAN without subnets.
Json DetailedCluster() {
  return Json{{"id", "a1"},
              {"name", "alpha"},
              {"dataCenter", "dal10"},
              {"serverURL", "https://c1.example:20001"},
              {"state", "normal"},
              {"createdDate", "2017-08-01T09:30:00+0000"},
              {"workerCount", 3},
              {"masterKubeVersion", "1.8.15_1504"},
              {"targetVersion", "1.9.7"},
              {"ingressHostname", "alpha.example"},
              {"ingressSecretName", ""},
              {"addons", Json::array({Json{{"name", "kube-dashboard"}, {"enabled", true}},
                                      Json{{"name", "istio"}, {"enabled", false}}})},
              {"vlans", Json::array({Json{{"id", "2234945"},
                                          {"subnets", Json::array({
                                                          Json{{"id", "1"},
                                                               {"cidr", "10.130.0.0/29"},
                                                               {"is_public", false},
                                                               {"is_byoip", false}},
                                                          Json{{"id", "2"},
                                                               {"cidr", "169.46.1.0/29"},
                                                               {"is_public", true},
                                                               {"is_byoip", true}},
                                                      })}},
                                     Json{{"id", "2234947"}, {"subnets", Json::array()}}})}};
}

TEST_F(ClusterCommands, ClusterGetWithResourcesShowsDetailsAddonsAndVLANs) {
  Answer("/v1/clusters/alpha?showResources=true", DetailedCluster());
  ProcessResult r = session_.Run({"cluster-get", "alpha", "--showResources"});
  // The empty secret prints as "-", and the creation date stays a timestamp instead of becoming an
  // age as in the list. The VLAN table has a row for each subnet and repeats the VLAN's ID, so
  // 2234945 appears twice and 2234947, which has no subnets, not at all. The User-managed column
  // shows is_byoip.
  EXPECT_EQ(r.out,
            "Retrieving cluster alpha and all it's resources...\n"
            "OK\n"
            "\n"
            "Name:\t\t\talpha\n"
            "ID:\t\t\ta1\n"
            "State:\t\t\tnormal\n"
            "Created:\t\t2017-08-01T09:30:00+0000\n"
            "Datacenter:\t\tdal10\n"
            "Master URL:\t\thttps://c1.example:20001\n"
            "Ingress subdomain:\talpha.example\n"
            "Ingress secret:\t\t-\n"
            "Workers:\t\t3\n"
            "Version:\t\t1.8.15_1504* (1.9.7 latest)\n"
            "\n" +
                Note("1.9.7") +
                "\n"
                "\n"
                "Addons\n"
                "Name             Enabled   \n"
                "kube-dashboard   true   \n"
                "istio            false   \n"
                "\n"
                "VLANs\n"
                "VLAN ID   Subnet CIDR     Public   User-managed   \n"
                "2234945   10.130.0.0/29   false    false   \n"
                "2234945   169.46.1.0/29   true     true   \n");
  EXPECT_EQ(r.exit_status, 0);
  // Add-ons and VLANs must arrive with the cluster itself: exactly one request is allowed.
  EXPECT_EQ(Requested("/v1/clusters"),
            std::vector<std::string>{"/v1/clusters/alpha?showResources=true"});
}

TEST_F(ClusterCommands, ClusterGetAsJSONAsksWithoutResourcesAndPrintsOnlyTheRecord) {
  // Queued under showResources=false although the flag is given below, because --json takes
  // precedence over it when the request is built.
  Answer("/v1/clusters/alpha?showResources=false", DetailedCluster());
  ProcessResult r = session_.Run({"cluster-get", "alpha", "--json", "--showResources"});
  EXPECT_EQ(r.exit_status, 0);
  // The output must begin with the brace of the record, which rules out the "Retrieving cluster"
  // line and the OK.
  EXPECT_EQ(r.out.rfind("{\n    \"id\": \"a1\",\n    \"name\": \"alpha\",", 0), 0u) << r.out;
  Json record = Json::parse(r.out, nullptr, false);
  ASSERT_TRUE(record.is_object()) << r.out;
  // Add-ons that the answer contains are still printed; the JSON form does not filter them out
  // because resources were not asked for.
  EXPECT_EQ(record["addons"].size(), 2u);
  EXPECT_EQ(Requested("/v1/clusters"),
            std::vector<std::string>{"/v1/clusters/alpha?showResources=false"});
}

TEST_F(ClusterCommands, ClusterGetOfASeededClusterWithoutAddonsHasNoSections) {
  ASSERT_EQ(session_.emulator().Control("POST", "seed", Json{{"clusters", 1}}).status, 201);
  ProcessResult r = session_.Run({"cluster-get", "cluster-00001"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_EQ(r.out.rfind("Retrieving cluster cluster-00001...\nOK\n\nName:\t\t\tcluster-00001\n", 0),
            0u)
      << r.out;
  // A section without entries has to vanish together with its title, so the titles themselves are
  // searched for. The third search uses the opening words of kNote and shows that this cluster is
  // not reported as outdated.
  EXPECT_EQ(r.out.find("Addons"), std::string::npos);
  EXPECT_EQ(r.out.find("VLANs"), std::string::npos);
  EXPECT_EQ(r.out.find("* Run cluster-update"), std::string::npos);
}

TEST_F(ClusterCommands, KubeVersionsKeepTheServiceOrderAndMarkTheDefault) {
  ProcessResult r = session_.Run({"kube-versions"});
  // The versions come from the emulator's own data. The mark sits on the middle one, so the
  // default is neither simply the first nor the newest entry.
  EXPECT_EQ(r.out, "OK\nVersion   \n1.8.15   \n1.9.7 (default)   \n1.10.1   \n");
  EXPECT_EQ(r.exit_status, 0);

  r = session_.Run({"kube-versions", "-s"});
  // As with clusters -s, the heading row remains as blanks: an empty cell and its three blanks of
  // padding.
  EXPECT_EQ(r.out, "   \n1.8.15   \n1.9.7 (default)   \n1.10.1   \n");

  r = session_.Run({"kube-versions", "--json"});
  EXPECT_EQ(r.out.rfind("[\n    {\n        \"major\": 1,\n        \"minor\": 8,", 0), 0u) << r.out;
  EXPECT_EQ(Json::parse(r.out, nullptr, false).size(), 3u);
}

}  // namespace
}  // namespace tq::test
