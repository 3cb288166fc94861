// The run sequence as the host sees it: init, a new host login, the update reminder, the
// service's messages and the refresh of an expired login token.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/test_ca.h"

namespace tq::test {
namespace {

// A settings time `seconds` ago, as RFC 3339 in UTC.
std::string SecondsAgo(long seconds) {
  // The format ends in a literal Z, so the time is broken down with gmtime_r; local time would
  // shift it by the zone's offset. A negative argument would give a time in the future.
  std::time_t t = std::time(nullptr) - seconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

class RunSequence : public ::testing::Test {
 protected:
  // Reads the file anew on each call, so a copy taken before a run does not show what that run
  // wrote.
  Json Settings() const { return EmulatorSession::ReadJSONFile(session_.PluginConfigPath()); }
  // Merges by the rules of JSON merge patch: keys not named in the patch keep their values, and a
  // null would remove a key. Call it between runs, since it rewrites the whole file from what it
  // has just read.
  void PatchSettings(const Json& patch) {
    Json settings = Settings();
    settings.merge_patch(patch);
    EmulatorSession::WriteJSONFile(session_.PluginConfigPath(), settings);
  }
  // Asks the emulator for its recorded requests under a path and counts them. The prefix goes into
  // the query unescaped, so it must not hold characters such as '&' or '#'.
  size_t Requests(const std::string& prefix) {
    return session_.emulator().Control("GET", "requests?path=" + prefix).json()["requests"].size();
  }

  EmulatorSession session_;
};

TEST_F(RunSequence, InitWithPlainHTTPNeedsInsecureAndIsThenKept) {
  ASSERT_EQ(session_.Start(), "");
  ASSERT_EQ(session_.Login({"--no-plugin-settings"}), "");
  const std::string url = session_.emulator().url();

  // "https" elsewhere than in the scheme makes no plain-HTTP endpoint secure.
  const size_t before = Requests("/");
  for (const std::string& host :
       {url, url + "/https", url + "/v1?https://x", std::string("http://https")}) {
    SCOPED_TRACE(host);
    ProcessResult r = session_.Run({"init", "--host", host, "-s"});
    EXPECT_EQ(r.out, "Using user provided API endpoint: " + host +
                         "\nFAILED\nInsecure endpoint requires the --insecure flag. Endpoint is: " +
                         host + "\n\n\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_FALSE(Settings().contains("api-tq-endpoint")) << Settings();
  }
  EXPECT_EQ(Requests("/"), before);

  ProcessResult r = session_.Run({"init", "--host", url, "--insecure", "-s"});
  EXPECT_EQ(r.out, "Using user provided API endpoint: " + url + "\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  Json settings = Settings();
  EXPECT_EQ(settings["api-tq-endpoint"], url);
  EXPECT_EQ(settings["api-manual-init"], "true");
  EXPECT_EQ(settings["api-is-dedicated"], "");

  // Later runs keep the plain-HTTP endpoint without the flag.
  r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, kEmptyListing);
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(RunSequence, InitWithAnUnreachableHostMarksTheEndpointFailed) {
  ASSERT_EQ(session_.Start(), "");
  ASSERT_EQ(session_.Login({"--no-plugin-settings"}), "");
  // Port 1 on the loopback address is expected to have no listener, so the connection is refused
  // at once and no outside network is needed.
  ProcessResult r = session_.Run({"init", "--host", "http://127.0.0.1:1", "--insecure", "-s"});
  EXPECT_EQ(r.out,
            "Using user provided API endpoint: http://127.0.0.1:1\n"
            "FAILED\nThe endpoint could not be accessed. Try again later.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // A failed endpoint is marked by storing the key's own name as its value, so the rejected URL is
  // not kept.
  EXPECT_EQ(Settings()["api-tq-endpoint"], "api-tq-endpoint");
}

TEST_F(RunSequence, InitWithAHostWithoutSchemeUsesHTTPS) {
  ASSERT_EQ(session_.Start(/*tls=*/true), "");
  ASSERT_EQ(session_.Login({"--no-plugin-settings"}), "");
  const std::string url = session_.emulator().url();  // https://127.0.0.1:PORT
  ASSERT_EQ(url.rfind("https://", 0), 0u);
  // Gives init a region to clear; without it the check for a missing region at the end would prove
  // nothing.
  PatchSettings(Json{{"region", "eu-de"}});

  ProcessResult r = session_.Run({"init", "--host", url.substr(8), "-s"});
  EXPECT_EQ(r.out, "Using user provided API endpoint: " + url + "\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  Json settings = Settings();
  EXPECT_EQ(settings["api-tq-endpoint"], url);
  EXPECT_EQ(settings["api-manual-init"], "true");
  EXPECT_FALSE(settings.contains("region"));

  r = session_.Run({"kube-versions", "-s"});
  EXPECT_EQ(r.out, "   \n1.8.15   \n1.9.7 (default)   \n1.10.1   \n");
}

TEST_F(RunSequence, ANewHostLoginResetsManualInitAndRegion) {
  ASSERT_EQ(session_.Start(), "");
  ASSERT_EQ(session_.Login(), "");
  // Taken before the patch, as this is the value the run must put back. The patch then makes the
  // stored endpoint differ from the host's, which is how a new login is recognised.
  const std::string host_endpoint = Settings()["api-cv-endpoint"];
  PatchSettings(Json{{"region", "eu-de"}, {"api-cv-endpoint", "https://api.elsewhere.example"}});

  // A new login validates the built-in production endpoint again, which is not reachable
  // from the tests: the run fails and marks the endpoint failed, after the reset.
  ProcessResult r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, "FAILED\nThe endpoint could not be accessed. Try again later.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  Json settings = Settings();
  EXPECT_EQ(settings["api-manual-init"], "false");
  EXPECT_FALSE(settings.contains("region")) << settings;
  EXPECT_EQ(settings["api-cv-endpoint"], host_endpoint);
  EXPECT_EQ(settings["api-tq-endpoint"], "api-tq-endpoint");

  // init puts it back on the emulator.
  r = session_.Run({"init", "--host", session_.emulator().url(), "--insecure", "-s"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, kEmptyListing);
}

TEST_F(RunSequence, TheUpdateReminderIsShownOnceThenCached) {
  ASSERT_EQ(session_.Start(), "");
  ASSERT_EQ(session_.Login(), "");
  // The tests' build is older than 0.1.402, so offering this version calls for a reminder.
  ASSERT_EQ(
      session_.emulator().Control("PUT", "settings", Json{{"latestVersion", "0.1.402"}}).status,
      200);

  ProcessResult r = session_.Run({"clusters"});
  EXPECT_EQ(r.out,
            "\nPlugin version 0.1.402 is now available. To update run: cv plugin update "
            "tessaro -r Corvel\n\n" +
                std::string(kEmptyListing));
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Settings()["latest-prod-version"], "0.1.402");

  r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, kEmptyListing);
  // One lookup for two runs: the second run took the version from the settings and did not ask
  // again.
  EXPECT_EQ(Requests("/cv/list/tessaro"), 1u);
}

TEST_F(RunSequence, MessagesAreShownOncePerTwelveHoursAndAgainWhenChanged) {
  ASSERT_EQ(session_.Start(), "");
  ASSERT_EQ(session_.Login(), "");
  // Replaces the emulator's message list with a single message. The id stays "1" for both texts,
  // so a change can be seen only in the text. An ASSERT in here ends just the lambda, not the
  // test.
  auto say = [&](const std::string& text) {
    ASSERT_EQ(session_.emulator()
                  .Control("PUT", "messages", Json::array({Json{{"id", "1"}, {"message", text}}}))
                  .status,
              200);
  };
  say("Maintenance on Sunday.");

  ProcessResult r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, "Maintenance on Sunday.\n\n" + std::string(kEmptyListing));
  r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, kEmptyListing);

  // Unchanged, but last shown thirteen hours ago.
  PatchSettings(Json{{"user-messages-printed-at", SecondsAgo(13 * 3600)}});
  // Thirteen hours are 46800 seconds, more than the 43200 of the twelve-hour pause, so the same
  // text is due again.
  r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, "Maintenance on Sunday.\n\n" + std::string(kEmptyListing));

  // Changed, seen once the cached copy has expired.
  say("Maintenance moved to Monday.");
  // With the cached copy still valid, the run would go on using the Sunday text. The time of the
  // last display is left alone and is recent, so the new text appears because it changed and not
  // because twelve hours have passed.
  PatchSettings(Json{{"user-messages-expires-at", SecondsAgo(1)}});
  r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, "Maintenance moved to Monday.\n\n" + std::string(kEmptyListing));
  // The pause starts afresh for the new text.
  r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, kEmptyListing);
}

TEST_F(RunSequence, SilentSwitchSuppressesMessagesAndReminder) {
  ASSERT_EQ(session_.Start(), "");
  ASSERT_EQ(session_.Login(), "");
  // Both a newer version and a message are on offer, so the silence below is due to the switch and
  // not to a lack of news.
  session_.emulator().Control("PUT", "settings", Json{{"latestVersion", "0.1.402"}});
  session_.emulator().Control("PUT", "messages",
                              Json::array({Json{{"id", "1"}, {"message", "Hello."}}}));
  ProcessResult r = session_.Run({"kube-versions", "-s"});
  EXPECT_EQ(r.out, "   \n1.8.15   \n1.9.7 (default)   \n1.10.1   \n");
  Json settings = Settings();
  // The missing keys and the zero lookups show that the silent run skipped the work itself and did
  // not merely hide its output.
  EXPECT_FALSE(settings.contains("user-messages")) << settings;
  EXPECT_FALSE(settings.contains("latest-prod-version")) << settings;
  EXPECT_EQ(Requests("/cv/list/tessaro"), 0u);
}

TEST_F(RunSequence, AnExpiredLoginTokenIsRefreshedAndWrittenBackOverHTTPS) {
  ASSERT_EQ(session_.Start(/*tls=*/true), "");
  ASSERT_EQ(session_.Login(), "");
  // A lifetime of -60 seconds gives a token that ran out a minute before it was issued, so the
  // test does not have to wait.
  Json expired = session_.emulator().Control("POST", "tokens", Json{{"expiresIn", -60}}).json();
  ASSERT_TRUE(expired.contains("access_token")) << expired;
  Json host = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
  // The host's file keeps the access token with its "Bearer " scheme and the refresh token bare,
  // so the replacements follow the same form.
  host["IAMToken"] = "Bearer " + expired["access_token"].get<std::string>();
  host["IAMRefreshToken"] = expired["refresh_token"];
  EmulatorSession::WriteJSONFile(session_.HostConfigPath(), host);
  // The expired pair goes into the host's file only. This snapshot is what the Cloud Foundry file
  // held before the run, to show that the refresh reaches it as well.
  const Json cf_before = EmulatorSession::ReadJSONFile(session_.CFConfigPath());

  ProcessResult r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, kEmptyListing);
  EXPECT_EQ(r.exit_status, 0) << r.err;

  Json host_after = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
  Json cf_after = EmulatorSession::ReadJSONFile(session_.CFConfigPath());
  // Compared with the expired pair put in above: both tokens must be new, and the access token
  // must keep its scheme.
  EXPECT_NE(host_after["IAMToken"], host["IAMToken"]);
  EXPECT_EQ(host_after["IAMToken"].get<std::string>().rfind("Bearer ", 0), 0u);
  EXPECT_NE(host_after["IAMRefreshToken"], host["IAMRefreshToken"]);
  EXPECT_NE(cf_after["AccessToken"], cf_before["AccessToken"]);
  EXPECT_NE(cf_after["RefreshToken"], cf_before["RefreshToken"]);
  // A lower bound, as the test does not fix how often the token endpoint is asked.
  EXPECT_GE(Requests("/oidc/token"), 1u);
}

// A stand-in for the IAM token service that, like a host CLI run at the same moment,
// changes the host file just before it answers with new tokens from the emulator.
class RenewalWhileTheHostChangesItsFile : public RunSequence {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(/*tls=*/true), "");
    ASSERT_EQ(session_.Login(), "");
    iam_.server().Post("/oidc/token", [this](const httplib::Request&, httplib::Response& res) {
      Json host = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
      host["Region"] = "us-east";
      host["ResourceGroup"]["Name"] = "changed meanwhile";
      host["HostOnly"] = "a key the plug-in does not know";
      EmulatorSession::WriteJSONFile(session_.HostConfigPath(), host);
      ControlAnswer tokens = session_.emulator().Control("POST", "tokens");
      std::lock_guard<std::mutex> lock(mu_);
      answers_.push_back(tokens.json());
      res.set_content(tokens.body, "application/json");
    });
    iam_.Start();
    // The login points at the stand-in (the token service is the API host's "iam" twin)
    // and the plug-in knows that login already.
    const std::string api = "https://api.localhost:" + std::to_string(iam_.port());
    Json cf = EmulatorSession::ReadJSONFile(session_.CFConfigPath());
    cf["Target"] = api;
    EmulatorSession::WriteJSONFile(session_.CFConfigPath(), cf);
    PatchSettings({{"api-cv-endpoint", api}});
    bundle_ = session_.home() + "/ca-bundle.pem";
    WriteFile(bundle_,
              ReadFile(session_.emulator().ca_file()) + ReadFile(SharedTestCertificates().ca_cert));
  }

  void ExpireLogin() {
    Json expired = session_.emulator().Control("POST", "tokens", Json{{"expiresIn", -60}}).json();
    Json host = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
    host["IAMToken"] = "Bearer " + expired["access_token"].get<std::string>();
    host["IAMRefreshToken"] = expired["refresh_token"];
    EmulatorSession::WriteJSONFile(session_.HostConfigPath(), host);
  }

  ProcessResult Run() { return session_.Run({"clusters", "-s"}, {{"SSL_CERT_FILE", bundle_}}); }

  // Whether each file holds the two tokens of the renewal answered `answer`.
  static void ExpectHostTokens(const Json& host, const Json& answer) {
    EXPECT_EQ(host["IAMToken"], "Bearer " + answer["access_token"].get<std::string>());
    EXPECT_EQ(host["IAMRefreshToken"], answer["refresh_token"]);
  }
  static void ExpectCFTokens(const Json& cf, const Json& answer) {
    EXPECT_EQ(cf["AccessToken"], "Bearer " + answer["uaa_token"].get<std::string>());
    EXPECT_EQ(cf["RefreshToken"], answer["uaa_refresh_token"]);
  }

  HTTPServer iam_{/*tls=*/true};
  std::mutex mu_;
  std::vector<Json> answers_;
  std::string bundle_;
};

TEST_F(RenewalWhileTheHostChangesItsFile, OnlyTheTokensAreWrittenBack) {
  ExpireLogin();
  ProcessResult r = Run();
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  ASSERT_EQ(answers_.size(), 1u);
  Json host = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
  EXPECT_EQ(host["Region"], "us-east");
  EXPECT_EQ(host["ResourceGroup"]["Name"], "changed meanwhile");
  EXPECT_EQ(host["HostOnly"], "a key the plug-in does not know");
  ExpectHostTokens(host, answers_[0]);
  ExpectCFTokens(EmulatorSession::ReadJSONFile(session_.CFConfigPath()), answers_[0]);
}

TEST_F(RenewalWhileTheHostChangesItsFile,
       KilledBetweenTheTwoFilesEachStaysWholeAndTheNextRunWorks) {
  ExpireLogin();
  ASSERT_EQ(Run().exit_status, 0);
  // The Cloud Foundry file grows past a file size limit that the host file stays below:
  // writing it kills the plug-in (SIGXFSZ) after the host file was replaced.
  Json cf = EmulatorSession::ReadJSONFile(session_.CFConfigPath());
  for (int i = 0; i < 400; ++i) {
    cf["PluginRepos"].push_back({{"Name", "repo" + std::to_string(i)}, {"URL", "https://x"}});
  }
  EmulatorSession::WriteJSONFile(session_.CFConfigPath(), cf);
  ExpireLogin();
  session_.RunInside({"prlimit", "--fsize=16384"});
  ProcessResult r = Run();
  EXPECT_EQ(r.signal, SIGXFSZ) << r.out << r.err;
  ASSERT_EQ(answers_.size(), 2u);
  Json host = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
  ExpectHostTokens(host, answers_[1]);
  EXPECT_EQ(host["Region"], "us-east");
  ExpectCFTokens(EmulatorSession::ReadJSONFile(session_.CFConfigPath()), answers_[0]);

  session_.RunInside({});
  r = Run();
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(answers_.size(), 2u);  // the new login token is used as it is
}

}  // namespace
}  // namespace tq::test
