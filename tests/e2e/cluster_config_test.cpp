// cluster-config on its bad days, run as the host runs it against the emulator: hostile
// archives, a shell evaluating the --export line, failures under eval, an expired login and
// interrupted runs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace tq::test {
namespace {

namespace fs = std::filesystem;

class ClusterConfigBadDay : public ::testing::Test {
 protected:
  void SetUp() override {
    // HTTPS: the token service is always asked over HTTPS.
    ASSERT_EQ(session_.Start(/*tls=*/true), "");
    ASSERT_EQ(session_.Login(), "");
    base_ = session_.home() + "/.corvel/plugins/tessaro/clusters";
    work_ = MakeTempDir("tq-eval");
  }
  void TearDown() override { fs::remove_all(work_); }

  ProcessResult Run(const std::vector<std::string>& args) { return session_.Run(args); }

  // `script` in `shell` with "$TQ" the plug-in, "$1" the cluster, in a directory of its own
  // where a file PWNED would show that something ran.
  ProcessResult Shell(const std::string& shell, const std::string& script,
                      const std::string& cluster) {
    // With -c the first argument after the script becomes $0, so "sh" fills that place and the
    // cluster lands in $1. The cluster is thus passed as data and never pasted into the script
    // text.
    return session_.RunProgram(shell, {"-c", script, "sh", cluster}, {}, work_);
  }

  // The payloads name PWNED without a directory, so they would create it in the working directory
  // that Shell sets. A run started through Run is not given that directory, so this check says
  // nothing about it.
  bool Pwned() const { return fs::exists(work_ + "/PWNED"); }

  // The answer is taken by value because the method and path are added to it. A failed assertion
  // leaves just this helper: the test is marked failed but carries on.
  void Answer(const std::string& path, Json answer) {
    answer["method"] = "GET";
    answer["path"] = path;
    ControlAnswer r = session_.emulator().Control("POST", "answers", answer);
    ASSERT_EQ(r.status, 201) << r.body;
  }

  // The archive is binary and the control request is JSON, so the bytes travel as base64 text. A
  // delay_ms above zero holds the answer back, which gives a test time to kill the run.
  void AnswerArchive(const std::string& path, const std::vector<ZipEntry>& entries,
                     int delay_ms = 0) {
    Answer(path, Json{{"status", 200},
                      {"bodyBase64", EncodeBase64URL(MakeZip(entries))},
                      {"delayMs", delay_ms}});
  }

  size_t Requests(const std::string& path) {
    Json list = session_.emulator().Control("GET", "requests?path=" + path).json();
    return list["requests"].size();
  }

  void CreateCluster(const std::string& name) {
    ProcessResult r = Run({"cluster-create", "--name", name});
    ASSERT_EQ(r.exit_status, 0) << r.out;
  }

  EmulatorSession session_;
  std::string base_;
  std::string work_;
};

// What the line is for: eval "$(cv tq cluster-config c --export)".
constexpr char kEvalExport[] =
    R"sh(eval "$("$TQ" cluster-config "$1" --export)" && printf %s "$KUBECONFIG")sh";

TEST_F(ClusterConfigBadDay, AMisspeltFlagUnderEvalFailsAndEvaluatesToNothing) {
  CreateCluster("c1");
  ProcessResult r = Shell(
      "sh", R"sh(line=$("$TQ" cluster-config "$1" --export --bogus) || exit 7; eval "$line")sh",
      "c1");
  EXPECT_EQ(r.exit_status, 7);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Incorrect Usage: flag provided but not defined: -bogus\n\n", 0), 0u)
      << r.err;
  EXPECT_EQ(Tree(base_), std::vector<std::string>{});
}

TEST_F(ClusterConfigBadDay, HostileEntryNamesAreEvaluatedAsPlainText) {
  // The names cover command substitution in both spellings, a command separator with ${IFS} in
  // place of a blank, a lone quote that would unbalance simple quoting, and blanks with ~ and *
  // that an unquoted word would expand.
  const std::vector<std::string> names = {
      "kube-config-$(touch PWNED).yml",    "kube-config-a;touch${IFS}PWNED.yml",
      "kube-config-`touch PWNED`.yml",     "kube-config-it's.yml",
      "kube config $(touch PWNED) ~*.yml",
  };
  for (const std::string& shell : Shells()) {
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(shell) + " " + name);
      // The answer is queued again for each pair of shell and name, since a queued answer serves
      // one request.
      AnswerArchive("/v1/clusters/c1/config", {{"kubeConfig-c1/" + name, "apiVersion: v1\n"}});
      ProcessResult r = Shell(shell, kEvalExport, "c1");
      EXPECT_EQ(r.exit_status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      // The script prints the variable without a newline, so the output must equal the path byte
      // for byte. That lets the next check use it directly as a file name.
      EXPECT_EQ(r.out, base_ + "/c1/" + name);
      EXPECT_TRUE(fs::is_regular_file(r.out));
      EXPECT_FALSE(Pwned());
    }
  }
}

// With colour on, the export line is still plain text a shell can evaluate; the line that
// only shows the command keeps its colour.
TEST_F(ClusterConfigBadDay, TheExportLineCarriesNoColourWhenColourIsOn) {
  CreateCluster("c1");
  const std::map<std::string, std::string> colour = {{"CORVEL_COLOR", "true"}};
  for (const std::string& shell : Shells()) {
    ProcessResult r = session_.RunProgram(shell, {"-c", kEvalExport, "sh", "c1"}, colour, work_);
    EXPECT_EQ(r.exit_status, 0) << shell << " " << r.err;
    EXPECT_EQ(r.out.rfind(base_ + "/c1/kube-config-", 0), 0u) << shell << " " << r.out;
    EXPECT_TRUE(fs::is_regular_file(r.out)) << shell << " " << r.out;
  }
  ProcessResult plain = session_.Run({"cluster-config", "c1", "--export"});
  ProcessResult r = session_.Run({"cluster-config", "c1", "--export"}, colour);
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  const std::string line = plain.out.substr(0, plain.out.size() - 1);
  r = session_.Run({"cluster-config", "c1"}, colour);
  EXPECT_NE(r.out.find("\x1b[1;33m" + line + "\x1b[0m\n"), std::string::npos) << r.out;
}

TEST_F(ClusterConfigBadDay, ExportFailuresGoToTheErrorStreamAndEvaluateToNothing) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string err;
  } cases[] = {
      {"service error",
       [&] {
         Answer("/v1/clusters/c1/config",
                Json{{"status", 404},
                     {"json", Json{{"incidentID", "i-9"},
                                   {"code", "E0006"},
                                   {"description", "true; touch PWNED; #"},
                                   {"type", "x"}}}});
       },
       "FAILED\n\ntrue; touch PWNED; # (E0006)\nIncident ID: i-9\n\n"},
      {"error page",
       [&] {
         Answer("/v1/clusters/c1/config",
                Json{{"status", 502},
                     {"body", "touch PWNED\n<html><body>" + std::string(3000, 'x') + "</body>"},
                     {"headers", {{"Content-Type", "text/html"}, {"Retry-After", "0"}}},
                     {"times", 3}});
       },
       "FAILED\nError response from server. Status code: 502; message: touch PWNED\n\n\n"},
      {"control characters",
       [&] {
         AnswerArchive("/v1/clusters/c1/config",
                       {{"kubeConfig-c1/kube-config\n$(touch PWNED).yml", "apiVersion: v1\n"}});
       },
       "FAILED\nRefusing archive entry \"kubeConfig-c1/kube-config\\n$(touch PWNED).yml\": its "
       "name holds control characters\n\n\n"},
      {"login check",
       [&] {
         Json host = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
         host["Account"]["GUID"] = "";
         EmulatorSession::WriteJSONFile(session_.HostConfigPath(), host);
       },
       "FAILED\nThe client is not yet configured. Run `cv login`.\n\n\n"},
      {"endpoint validation",
       [&] {
         Answer("/v1/config", Json{{"status", 500}, {"body", "down"}});
       },
       "FAILED\nThe endpoint could not be accessed. Try again later.\n\n\n"},
  };
  // Each run starts from the login's files: a failed validation marks the endpoint failed.
  const Json host = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
  const Json settings = EmulatorSession::ReadJSONFile(session_.PluginConfigPath());
  auto restore = [&] {
    EmulatorSession::WriteJSONFile(session_.HostConfigPath(), host);
    EmulatorSession::WriteJSONFile(session_.PluginConfigPath(), settings);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    ProcessResult r = Run({"cluster-config", "c1", "--export"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_status, 1);

    restore();
    c.arrange();
    r = Shell("bash",
              R"(out=$("$TQ" cluster-config "$1" --export=true); st=$?; eval "$out"; )"
              R"(printf '%s|%s' "$st" "$out")",
              "c1");
    EXPECT_EQ(r.out, "1|");
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(Pwned());
    restore();
  }
  EXPECT_EQ(Tree(base_), std::vector<std::string>{});
}

TEST_F(ClusterConfigBadDay, AnExpiredLoginTokenIsRenewedBeforeTheDownload) {
  CreateCluster("c1");
  ASSERT_EQ(Run({"cluster-config", "c1", "--export"}).exit_status, 0);  // caches the account kind
  Json expired = session_.emulator().Control("POST", "tokens", Json{{"expiresIn", -60}}).json();
  ASSERT_TRUE(expired.contains("access_token")) << expired;
  Json host = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
  // The host's file keeps the access token with its "Bearer " prefix, while the refresh token is
  // stored bare.
  host["IAMToken"] = "Bearer " + expired["access_token"].get<std::string>();
  host["IAMRefreshToken"] = expired["refresh_token"];
  EmulatorSession::WriteJSONFile(session_.HostConfigPath(), host);
  // Counted after the login and the setup run, so that the difference at the end comes from the
  // two runs below alone.
  const size_t renewals = Requests("/oidc/token");

  // The second run must find the token the first one stored; if the renewal were not written back,
  // it would renew again and the count would rise by two.
  for (const std::vector<std::string>& flags :
       {std::vector<std::string>{}, std::vector<std::string>{"--yaml"}}) {
    std::vector<std::string> line{"cluster-config", "c1", "--export"};
    line.insert(line.end(), flags.begin(), flags.end());
    ProcessResult r = Run(line);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("export KUBECONFIG=" + base_ + "/c1/", 0), 0u) << r.out << r.err;
  }
  EXPECT_EQ(Requests("/oidc/token"), renewals + 1);  // once, by the first run
  Json after = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
  EXPECT_NE(after["IAMToken"], host["IAMToken"]);
}

TEST_F(ClusterConfigBadDay, InterruptedRunsLeaveWhatTheNextRunsSweepOnceAMinuteOld) {
  CreateCluster("c1");
  ASSERT_EQ(Run({"cluster-config", "c1"}).exit_status, 0);
  const std::vector<std::string> stored = Tree(base_);
  const std::vector<std::string> stored_c1 = Tree(base_ + "/c1");

  // Killed while the service takes its time: the archive it had begun is left.
  AnswerArchive("/v1/clusters/c1/config", {{"kubeConfig-c1/k.yml", "k"}}, 20000);
  // The answer is held back for 20,000 ms, so the limit given as the last argument runs out first
  // and the process is stopped in mid-download.
  ProcessResult killed =
      session_.RunProgram(BuiltProgram("tessaro"), {"cluster-config", "c1"}, {}, "", 2);
  ASSERT_TRUE(killed.timed_out);
  std::vector<std::string> left;
  for (const std::string& entry : Tree(base_))
    if (std::find(stored.begin(), stored.end(), entry) == stored.end()) left.push_back(entry);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("kubeConfig-", 0), 0u) << left[0];
  // Compares lengths only, because the six characters between the prefix and ".zip" differ from
  // run to run.
  EXPECT_EQ(left[0].size(), std::string("kubeConfig-XXXXXX.zip").size()) << left[0];
  EXPECT_EQ(Tree(base_ + "/c1"), stored_c1);

  // Older leftovers of other interrupted runs.
  WriteFile(base_ + "/kubeConfig-4711.zip", "zip");
  // The nested file makes this a directory with content, so the sweep has to remove a whole tree
  // and not just an empty directory.
  WriteFile(base_ + "/.kubeConfig-unpack-AbCdEf/previous/k.yml", "k");
  Age(base_ + "/kubeConfig-4711.zip", 120);
  Age(base_ + "/.kubeConfig-unpack-AbCdEf", 120);

  // The run is for the admin configuration, which shows that the sweep covers leftovers whichever
  // configuration is being fetched.
  ProcessResult r = Run({"cluster-config", "c1", "--admin"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_FALSE(fs::exists(base_ + "/kubeConfig-4711.zip"));
  EXPECT_FALSE(fs::exists(base_ + "/.kubeConfig-unpack-AbCdEf"));
  EXPECT_TRUE(fs::exists(base_ + "/" + left[0]));  // younger than a minute

  // 61 seconds is just past the limit, so the file that survived the previous run must go in the
  // next one.
  Age(base_ + "/" + left[0], 61);
  ASSERT_EQ(Run({"cluster-config", "c1"}).exit_status, 0);
  for (const std::string& entry : Tree(base_)) {
    EXPECT_TRUE(entry == "c1" || entry == "c1-admin" || entry.rfind("c1/", 0) == 0 ||
                entry.rfind("c1-admin/", 0) == 0)
        << entry;
  }
}

TEST_F(ClusterConfigBadDay, ControlCharactersInEntryNamesAreRefusedAndShownEscaped) {
  CreateCluster("c1");
  ASSERT_EQ(Run({"cluster-config", "c1"}).exit_status, 0);
  const std::vector<std::string> stored = Tree(base_);
  // The first entry is acceptable and the second is not. The unchanged tree at the end shows that
  // k.yml was not stored either and that the earlier configuration survived.
  AnswerArchive("/v1/clusters/c1/config",
                {{"kubeConfig-c1/k.yml", "k"}, {"kubeConfig-c1/a\tb\x7f.pem", "x"}});
  ProcessResult r = Run({"cluster-config", "c1"});
  // A tab appears as \t and the byte 0x7f as ^?. Without --export the failure text is expected on
  // standard output.
  EXPECT_EQ(r.out,
            "FAILED\nRefusing archive entry \"kubeConfig-c1/a\\tb^?.pem\": its name holds control "
            "characters\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Tree(base_), stored);
}

// The target of the last request the emulator received.
std::string LastTarget(const EmulatorProcess& emulator) {
  Json list = emulator.Control("GET", "requests").json();
  return list["requests"].empty() ? "" : list["requests"].back()["path"].get<std::string>();
}

TEST_F(ClusterConfigBadDay, TheArgumentIsOneEscapedPathSegmentAndAFailureStoresNothing) {
  ASSERT_EQ(session_.emulator().Control("POST", "seed", Json{{"clusters", 1}}).status, 201);
  struct Case {
    std::vector<std::string> args;
    std::string target;
  } cases[] = {
      {{"cluster-00001#", "--yaml"}, "/v1/clusters/cluster-00001%23/config?format=yaml"},
      {{"a?b=c", "--yaml"}, "/v1/clusters/a%3Fb%3Dc/config?format=yaml"},
      {{"cluster-00001#"}, "/v1/clusters/cluster-00001%23/config"},
      {{"a?b=c", "--admin", "--yaml"}, "/v1/clusters/a%3Fb%3Dc/config/admin?format=yaml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<std::string> args = {"cluster-config"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-s");
    ProcessResult r = Run(args);
    EXPECT_EQ(r.exit_status, 1) << r.out;
    EXPECT_EQ(r.out.rfind("FAILED\n", 0), 0u) << r.out;
    EXPECT_EQ(LastTarget(session_.emulator()), c.target);
    EXPECT_EQ(Tree(base_), std::vector<std::string>{});
  }
  // A failed download leaves no empty directory for a cluster never stored.
  Answer("/v1/clusters/cluster-00001/config",
         Json{{"status", 500}, {"body", "down for maintenance"}});
  ProcessResult r = Run({"cluster-config", kCluster, "--yaml", "-s"});
  EXPECT_EQ(r.exit_status, 1) << r.out;
  EXPECT_EQ(Tree(base_), std::vector<std::string>{});
}

TEST_F(ClusterConfigBadDay, EachFormKeepsTheOtherFormsFileAlsoWhenRunTogether) {
  CreateCluster("c1");
  const std::string yaml = "export KUBECONFIG=" + base_ + "/c1/kube-config-c1.yml\n";
  const std::string archive = "export KUBECONFIG=" + base_ + "/c1/kube-config-dal10-c1.yml\n";
  auto exists = [](const std::string& line) {
    return fs::is_regular_file(line.substr(18, line.size() - 19));
  };
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    ProcessResult first, second;
    std::thread other([&] { first = Run({"cluster-config", "c1", "--yaml", "--export"}); });
    second = Run({"cluster-config", "c1", "--export"});
    other.join();
    EXPECT_EQ(first.out, yaml) << first.err;
    EXPECT_EQ(second.out, archive) << second.err;
    EXPECT_TRUE(exists(yaml));
    EXPECT_TRUE(exists(archive));
  }
}

TEST_F(ClusterConfigBadDay, AConfigurationThatIsADirectoryIsRefused) {
  CreateCluster("c1");
  ASSERT_EQ(Run({"cluster-config", "c1"}).exit_status, 0);
  const std::vector<std::string> stored = Tree(base_);
  AnswerArchive("/v1/clusters/c1/config", {{"kubeConfig-c1/kube-config-c1.yml/", "", 040755},
                                           {"kubeConfig-c1/kube-config-c1.yml/x", "x"}});
  ProcessResult r = Run({"cluster-config", "c1", "--export"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "FAILED\nUnable to locate kube config in zip archive\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Tree(base_), stored);
}

}  // namespace
}  // namespace tq::test
