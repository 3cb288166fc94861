#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sdk/configuration/file_util.h"
#include "tests/plugin/commands/command_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace tq::plugin::commands::cluster {
namespace {

// Expected right after the progress line when no machine type is given on an account that is not
// dedicated. It also precedes later validation errors, such as a bad hardware type or a missing
// name.
constexpr char kLiteNote[] =
    "The machine-type flag was not specified. So a lite cluster with default parameters will be "
    "created. To customize the parameters, create a standard cluster and include all required "
    "flags.\n";
// Belongs to standard clusters. A lite cluster created without --workers prints kLiteNote alone.
constexpr char kDefaultWorkers[] = "Number of workers was not specified. Using default: 1.\n";

class ClusterCreate : public test::CommandTest {
 protected:
  void SetUp() override {
    test::CommandTest::SetUp();
    // The base SetUp has already run at this point; the file is created empty so that WriteFile in
    // a test simply replaces its text.
    dir = test::MakeTempDir("cluster_create_test");
    file = dir + "/cluster.yml";
    WriteFile("");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void WriteFile(const std::string& text) { test::WriteFile(file, text); }

  // The body of the one creation request.
  Json Sent() {
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // Execution therefore goes on after a mismatch, and the next check keeps back() from being
    // called on an empty list.
    EXPECT_EQ(http.requests.size(), 1u);
    if (http.requests.empty()) return nullptr;
    return Json::parse(http.requests.back().body);
  }

  // Builds the complete expected body, so a key that is missing or added in the request breaks the
  // comparison. Unset text is sent as an empty string rather than left out, and prefix is empty in
  // each case here.
  static Json Body(const std::string& name, const std::string& dc, bool no_subnet,
                   const std::string& version, const std::string& machine,
                   const std::string& private_vlan, const std::string& public_vlan,
                   const std::string& isolation, int workers) {
    return Json{{"name", name},
                {"dataCenter", dc},
                {"noSubnet", no_subnet},
                {"masterVersion", version},
                {"machineType", machine},
                {"privateVlan", private_vlan},
                {"publicVlan", public_vlan},
                {"isolation", isolation},
                {"workerNum", workers},
                {"prefix", ""}};
  }

  std::string dir;
  std::string file;
};

TEST_F(ClusterCreate, LiteClusterFromANameAlone) {
  http.On("POST", "/v1/clusters", 201, R"({"id":"x"})");
  // The spaces around the name are there to be trimmed: the body below carries "c1".
  Result r = Run({"cluster-create", "--name", " c1 ", "--location", "dal10", "--workers", "3"});
  EXPECT_EQ(r.out, std::string("Creating cluster...\n") + kLiteNote + "OK\n");
  EXPECT_FALSE(r.failed);
  // A lite cluster reads no location or VLANs; the number of workers is still sent.
  EXPECT_EQ(Sent(), Body("c1", "", false, "", "free", "", "", "public", 3));
}

TEST_F(ClusterCreate, StandardClusterFlags) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    Json body;
  } cases[] = {
      {{"--name", "c1", "--machine-type", "u2c.2x4", "--location", "dal10"},
       std::string("Creating cluster...\n") + kDefaultWorkers + "OK\n",
       Body("c1", "dal10", false, "", "u2c.2x4", "", "", "public", 1)},
      {{"--name", "c1", "--machine-type", "u2c.2x4", "--location", "dal10", "--workers", "2",
        "--hardware", "Dedicated", "--public-vlan", "p1", "--private-vlan", "v1", "--kube-version",
        "1.9", "--no-subnet"},
       "Creating cluster...\nOK\n",
       Body("c1", "dal10", true, "1.9", "u2c.2x4", "v1", "p1", "private", 2)},
      // 0 counts as not given.
      {{"--name", "c1", "--machine-type", "m", "--location", "l", "--workers", "0"},
       std::string("Creating cluster...\n") + kDefaultWorkers + "OK\n",
       Body("c1", "l", false, "", "m", "", "", "public", 1)},
  };
  for (const Case& c : cases) {
    http.requests.clear();
    http.On("POST", "/v1/clusters", 201, "{}");
    std::vector<std::string> line{"cluster-create"};
    line.insert(line.end(), c.args.begin(), c.args.end());
    Result r = Run(line);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(Sent(), c.body);
  }
}

TEST_F(ClusterCreate, RefusedInputSendsNothing) {
  // A machine type makes this a standard cluster, which needs a location. rfind with position 0 is
  // a starts-with check, so the rest of the usage text is left open.
  Result r = Run({"cluster-create", "--name", "c1", "--machine-type", "m"});
  EXPECT_EQ(r.out.rfind("Creating cluster...\nlocation is required.\nFAILED\nIncorrect Usage.\n\n"
                        "NAME:\n",
                        0),
            0u)
      << r.out;
  EXPECT_TRUE(r.failed);

  // Hardware is checked even for a lite cluster, and the message repeats the value as typed. This
  // error ends with a hint instead of the usage text.
  r = Run({"cluster-create", "--name", "c1", "--hardware", "Bare"});
  EXPECT_EQ(r.out, std::string("Creating cluster...\n") + kLiteNote +
                       "Hardware type incorrect: Bare\nFAILED\nHardware type: dedicated or "
                       "shared.\n\n");
  EXPECT_TRUE(r.failed);

  r = Run({"cluster-create"});
  EXPECT_EQ(r.out.rfind(std::string("Creating cluster...\n") + kLiteNote +
                            "Cluster name or id is required.\nFAILED\nIncorrect Usage.\n\n",
                        0),
            0u)
      << r.out;
  EXPECT_TRUE(r.failed);
  // Nothing was cleared above, so this covers all three runs.
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(ClusterCreate, FileValuesAndFlagsThatBeatThem) {
  // The file gives every setting, and the unknown key "extra" is skipped without an error.
  // kube-version 1.8 must arrive as the string "1.8", not as a number.
  WriteFile(
      "name: fromfile\nlocation: dal10\nmachine-type: u2c.2x4\nworkerNum: 3\nhardware: dedicated\n"
      "public-vlan: p1\nprivate-vlan: v1\nkube-version: 1.8\nno-subnet: true\nextra: ignored\n");
  // The trailing 2 matches the two runs that post before the next reply is set.
  http.On("POST", "/v1/clusters", 201, "{}", 2);
  Result r = Run({"cluster-create", "--file", file});
  EXPECT_EQ(r.out, "Creating cluster...\nOK\n");
  EXPECT_EQ(Sent(), Body("fromfile", "dal10", true, "1.8", "u2c.2x4", "v1", "p1", "private", 3));

  http.requests.clear();
  // The four flags replace the file's values one by one: "shared" turns isolation from private to
  // public, while version, machine type, VLANs and no-subnet still come from the file.
  r = Run({"cluster-create", "--file", file, "--name", "flag", "--workers", "5", "--location",
           "fra02", "--hardware", "shared"});
  EXPECT_EQ(Sent(), Body("flag", "fra02", true, "1.8", "u2c.2x4", "v1", "p1", "public", 5));

  // Only the mixed-case key sets the number of workers.
  WriteFile("name: c\nlocation: dal10\nmachine-type: m\nworkernum: 3\n");
  http.requests.clear();
  http.On("POST", "/v1/clusters", 201, "{}");
  r = Run({"cluster-create", "--file", file});
  EXPECT_EQ(r.out, std::string("Creating cluster...\n") + kDefaultWorkers + "OK\n");
  EXPECT_EQ(Sent()["workerNum"], 1);
}

TEST_F(ClusterCreate, UnreadableOrBadFileFailsWithTheReadersText) {
  WriteFile("name: c\nworkerNum: many\n");
  Result r = Run({"cluster-create", "--file", file});
  EXPECT_EQ(r.out, "Creating cluster...\nFAILED\n" + sdk::configuration::ShownPath(file) +
                       ": yaml: line 2: cannot read \"many\" as an integer for \"workerNum\"\n\n");
  EXPECT_TRUE(r.failed);

  r = Run({"cluster-create", "--file", "/nonexistent/c.yml"});
  EXPECT_EQ(r.out, "Creating cluster...\nFAILED\nopen " +
                       sdk::configuration::ShownPath("/nonexistent/c.yml") +
                       ": no such file or directory\n\n");
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(ClusterCreate, DedicatedAccountNeedsAMachineTypeAndIgnoresPlacement) {
  // Switches the command to its dedicated-account rules for the rest of this test.
  context.fake_config()->data["api-is-dedicated"] = "true";
  // The empty string stands for leaving the flag out. Both entries are refused, so a dedicated
  // account gets no lite cluster.
  for (const char* machine : {"", "free"}) {
    std::vector<std::string> line{"cluster-create", "--name", "c1"};
    if (*machine) line.insert(line.end(), {"--machine-type", machine});
    Result r = Run(line);
    EXPECT_EQ(r.out, "Creating cluster...\nFAILED\nParameter --machine-type is required\n\n");
    EXPECT_TRUE(r.failed);
  }
  EXPECT_TRUE(http.requests.empty());

  http.On("POST", "/v1/clusters", 201, "{}");
  // Location and VLANs are accepted but sent empty, and the hardware value is not even validated:
  // "bogus" passes and isolation is "private".
  Result r = Run({"cluster-create", "--name", "c1", "--machine-type", "m", "--location", "dal10",
                  "--public-vlan", "p", "--private-vlan", "v", "--hardware", "bogus"});
  EXPECT_EQ(r.out, std::string("Creating cluster...\n") + kDefaultWorkers + "OK\n");
  EXPECT_EQ(Sent(), Body("c1", "", false, "", "m", "", "", "private", 1));
}

TEST_F(ClusterCreate, ServiceErrorShowsTheIncident) {
  http.On("POST", "/v1/clusters", 409,
          R"({"incidentID":"i-9","code":"E0007","description":"A cluster named c1 exists.",)"
          R"("type":"Provisioning"})");
  Result r = Run({"cluster-create", "--name", "c1"});
  // The lite note comes before the request, so it stays in the output when the service refuses.
  // The reply's type is not shown.
  EXPECT_EQ(r.out, std::string("Creating cluster...\n") + kLiteNote +
                       "FAILED\n\nA cluster named c1 exists. (E0007)\nIncident ID: i-9\n");
  EXPECT_TRUE(r.failed);
}

}  // namespace
}  // namespace tq::plugin::commands::cluster
