// api, regions, region, region-set, api-key-reset, credentials-set and credentials-unset
// run as the host runs them, against the emulator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"

namespace tq::test {
namespace {

// Expected both when the check of an endpoint fails and when the regions cannot be fetched.
const char kUnreachable[] = "FAILED\nThe endpoint could not be accessed. Try again later.\n\n\n";
const char kInvalidRegion[] =
    "FAILED\nThe provided region is invalid. To list available regions, run cv tq regions.\n\n\n";
const char kRegions[] =
    "Region Name   Region Alias   \n"
    "us-south      dallas   \n"
    "us-east       washington   \n"
    "eu-gb         london   \n"
    "eu-de         frankfurt   \n"
    "ap-south      sydney   \n";
// The menu is sorted by name, unlike the table above, so 3 stands for eu-gb. It has no line end
// because the answer follows on the same line.
const char kChoice[] =
    "Choose a region:\n1. ap-south\n2. eu-de\n3. eu-gb\n4. us-east\n5. us-south\nEnter a number> ";
// The staging platform's API: a hand-made init there is not re-targeted by region-set.

// The `api` table for these values.
std::string APITable(const std::string& endpoint, const std::string& version,
                     const std::string& skip, const std::string& region) {
  // The heading row is blank: 20 for the longest label, "Skip SSL Validation:", and three after
  // each of the two columns make 26.
  return std::string(26, ' ') + "\n" +                     //
         "API Endpoint:          " + endpoint + "   \n" +  //
         "API Version:           " + version + "   \n" +   //
         "Skip SSL Validation:   " + skip + "   \n" +      //
         "Region:                " + region + "   \n";
}

// Starts the emulator but leaves the login to each test, since one needs other login options and
// another restarts the emulator first.
class AuthCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(session_.Start(), ""); }

  Json Settings() const { return EmulatorSession::ReadJSONFile(session_.PluginConfigPath()); }
  // Changes the given keys in the stored settings and keeps the rest, as if an earlier command had
  // written them; a null value would remove its key.
  void PatchSettings(const Json& patch) {
    Json settings = Settings();
    settings.merge_patch(patch);
    EmulatorSession::WriteJSONFile(session_.PluginConfigPath(), settings);
  }
  // Prepares the emulator's answer to one method and path. A failed assertion here ends this
  // helper but not the calling test.
  void Answer(const std::string& method, const std::string& path, const Json& json,
              int status = 200) {
    ControlAnswer a = session_.emulator().Control(
        "POST", "answers",
        Json{{"method", method}, {"path", path}, {"status", status}, {"json", json}});
    ASSERT_EQ(a.status, 201) << a.body;
  }
  // What the service itself recorded, which shows whether a command took effect there whatever it
  // printed.
  Json State() { return session_.emulator().Control("GET", "state").json(); }

  EmulatorSession session_;
};

TEST_F(AuthCommands, APIShowOnAFreshHomeAndAfterInit) {
  ASSERT_EQ(session_.Login({"--no-plugin-settings"}), "");
  // A fresh home validates the built-in endpoint first, which the tests cannot reach.
  ProcessResult r = session_.Run({"api"});
  EXPECT_EQ(r.out, kUnreachable);
  EXPECT_EQ(r.exit_status, 1);

  const std::string url = session_.emulator().url();
  // Once init has stored the emulator's address, the same command has an endpoint it can reach.
  r = session_.Run({"init", "--host", url, "--insecure", "-s"});
  ASSERT_EQ(r.exit_status, 0) << r.out;
  r = session_.Run({"api"});
  EXPECT_EQ(r.out, APITable(url, "v1", "false", "us-south"));
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(AuthCommands, APISetNeedsInsecureForPlainHTTPAndStoresTheChoices) {
  ASSERT_EQ(session_.Login(), "");
  const std::string url = session_.emulator().url();
  // A version other than the default is stored first, to show that the refused call keeps it and
  // the accepted one resets it.
  PatchSettings(Json{{"api-version", "v2"}});

  ProcessResult r = session_.Run({"api", url});
  EXPECT_EQ(r.out,
            "FAILED\nEndpoint insecure requires --insecure argument to attempt to connect, "
            "endpoint is " +
                url + "\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // The refusal comes before anything is stored: the version is unchanged and no SSL choice has
  // appeared.
  EXPECT_EQ(Settings()["api-version"], "v2");
  EXPECT_FALSE(Settings().contains("api-skip-ssl-validation"));

  // Without --api-version the version goes back to v1.
  r = session_.Run({"api", url, "--insecure", "--skip-ssl-validation"});
  EXPECT_EQ(r.out,
            "Insecure argument present...\nSetting the API endpoint to " + url + "...\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Settings()["api-skip-ssl-validation"], true);
  EXPECT_EQ(session_.Run({"api"}).out, APITable(url, "v1", "true", "us-south"));

  r = session_.Run({"api", url, "--insecure", "--api-version", "v2"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  // The SSL choice is not carried over either: leaving out its flag puts it back to false.
  EXPECT_EQ(session_.Run({"api"}).out, APITable(url, "v2", "false", "us-south"));

  r = session_.Run({"api", url, "extra"});
  // Just the start is compared, because the usage text follows.
  EXPECT_EQ(r.out.rfind("FAILED\nIncorrect Usage.\n\n", 0), 0u) << r.out;
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(AuthCommands, APISetWithAnEndpointThatDoesNotAnswerMarksItFailed) {
  ASSERT_EQ(session_.Login(), "");
  const std::string url = session_.emulator().url();
  Answer("GET", "/v9/config", Json{{"errorMessage", "not here"}, {"errorCode", 1}}, 503);
  ProcessResult r =
      session_.Run({"api", url, "--insecure", "--api-version", "v9"}, {{"CORVEL_TQ_RETRIES", "0"}});
  EXPECT_EQ(r.out, "Insecure argument present...\nSetting the API endpoint to " + url + "...\n" +
                       kUnreachable);
  EXPECT_EQ(r.exit_status, 1);
  Json settings = Settings();
  EXPECT_EQ(settings["api-tq-endpoint"], "api-tq-endpoint");
  EXPECT_EQ(settings["api-version"], "v9");
  EXPECT_EQ(settings["api-skip-ssl-validation"], false);
}

// While the new endpoint is checked, every other command (and this one, were it
// interrupted) still finds the one stored before.
TEST_F(AuthCommands, APISetStoresANewEndpointOnlyOnceItAnswered) {
  ASSERT_EQ(session_.Login(), "");
  const std::string before = Settings()["api-tq-endpoint"];
  struct Endpoint {
    HTTPServer server;
    std::vector<std::string> stored_while_checked;
  } good, bad;
  for (Endpoint* e : {&good, &bad}) {
    const bool answers = e == &good;
    e->server.server().Get(
        "/v1/config", [this, e, answers](const httplib::Request&, httplib::Response& res) {
          e->stored_while_checked.push_back(Settings()["api-tq-endpoint"]);
          res.status = answers ? 200 : 503;
          res.set_content(answers ? "{}" : R"({"errorMessage":"down"})", "application/json");
        });
    e->server.Start();
  }

  ProcessResult r = session_.Run({"api", good.server.URL(), "--insecure", "-s"});
  EXPECT_EQ(r.out, "Insecure argument present...\nSetting the API endpoint to " +
                       good.server.URL() + "...\nOK\n");
  EXPECT_EQ(good.stored_while_checked, std::vector<std::string>{before});
  EXPECT_EQ(Settings()["api-tq-endpoint"], good.server.URL());

  // One that does not answer is marked failed, as before, once its check is over (asked
  // once: its 503 would otherwise be asked again).
  r = session_.Run({"api", bad.server.URL(), "--insecure", "-s"}, {{"CORVEL_TQ_RETRIES", "0"}});
  EXPECT_EQ(r.exit_status, 1) << r.out;
  EXPECT_EQ(bad.stored_while_checked, std::vector<std::string>{good.server.URL()});
  EXPECT_EQ(Settings()["api-tq-endpoint"], "api-tq-endpoint");
}

TEST_F(AuthCommands, CertificatesAreVerifiedWhateverTheStoredSetting) {
  // The set-up has started the emulator without TLS, so it is stopped and started anew before the
  // login and before its address is read.
  session_.emulator().Stop();
  ASSERT_EQ(session_.Start(/*tls=*/true), "");
  ASSERT_EQ(session_.Login(), "");
  const std::string url = session_.emulator().url();
  // The address is https, so --insecure is not needed. This run succeeds, which ties the refusal
  // below to the changed certificate list.
  ProcessResult r = session_.Run({"api", url, "--skip-ssl-validation"});
  ASSERT_EQ(r.out, "Setting the API endpoint to " + url + "...\nOK\n");
  EXPECT_EQ(Settings()["api-skip-ssl-validation"], true);

  // The emulator's authority is not among the system's: its certificate is refused, first
  // by the check of the stored endpoint, which keeps that endpoint for the next command.
  std::map<std::string, std::string> untrusted = {
      {"SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt"}};
  r = session_.Run({"api", url, "--skip-ssl-validation"}, untrusted);
  EXPECT_EQ(r.out,
            "FAILED\nThe endpoint could not be accessed. Try again later.\nThe server's "
            "certificate could not be verified: SSL certificate problem: unable to get local "
            "issuer certificate\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // Unlike a failed check of a new endpoint, this failure leaves the stored address in place of
  // the marker.
  EXPECT_EQ(Settings()["api-tq-endpoint"], url);
}

TEST_F(AuthCommands, RegionsListNamesAndAliasesAndShowControlsHarmlessly) {
  ASSERT_EQ(session_.Login(), "");
  ProcessResult r = session_.Run({"regions"});
  EXPECT_EQ(r.out, kRegions);
  EXPECT_EQ(r.exit_status, 0);

  Answer("GET", "/v1/regions",
         Json{{"regions", Json::array({Json{{"name", "evil\x1b[2J"}, {"alias", ""}}})}});
  // The escape byte is shown as "^[", so the second bracket is the name's own. The column is
  // padded by the text as shown, and an empty alias becomes "-".
  EXPECT_EQ(session_.Run({"regions"}).out, "Region Name   Region Alias   \nevil^[[2J     -   \n");

  Answer("GET", "/v1/regions", Json{{"errorMessage", "down"}, {"errorCode", 7}}, 500);
  r = session_.Run({"regions"});
  EXPECT_EQ(r.out, kUnreachable);
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(AuthCommands, RegionShowsTheStoredOneOrTheHosts) {
  ASSERT_EQ(session_.Login(), "");
  // An empty heading over two columns: 7 for "Region:" and three blanks after each.
  const std::string blank = std::string(13, ' ') + "\n";
  EXPECT_EQ(session_.Run({"region"}).out, blank + "Region:   us-south   \n");
  // With no region stored the command showed us-south; a stored one takes precedence.
  PatchSettings(Json{{"region", "eu-gb"}});
  EXPECT_EQ(session_.Run({"region"}).out, blank + "Region:   eu-gb   \n");
  PatchSettings(Json{{"region", "x\x1b]0;owned\x07\r"}});
  // A control byte is shown as a caret and the character 0x40 above it: 0x07 becomes ^G and 0x0D
  // becomes ^M.
  EXPECT_EQ(session_.Run({"region"}).out, blank + "Region:   x^[]0;owned^G^M   \n");
}

TEST_F(AuthCommands, RegionSetByNameOrAliasSelectsTheRegionsData) {
  ASSERT_EQ(session_.Login(), "");
  session_.OnStaging();
  ProcessResult r = session_.Run({"region-set", "eu-gb"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(Settings()["region"], "eu-gb");

  // An alias is kept as typed, and the service takes it for its region.
  r = session_.Run({"region-set", "sydney"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(Settings()["region"], "sydney");
  EXPECT_EQ(session_.Run({"locations", "-s"}).out, "   \nsyd01   \nsyd04   \n");
  // Listings as well: the clusters seeded in Dallas are those of "dallas".
  ASSERT_EQ(session_.emulator().Control("POST", "seed", Json{{"clusters", 2}}).status, 201);
  ASSERT_EQ(session_.Run({"region-set", "dallas"}).exit_status, 0);
  r = session_.Run({"clusters", "-s"});
  EXPECT_NE(r.out.find("\ncluster-00002 "), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_status, 0);
  ASSERT_EQ(session_.Run({"region-set", "sydney"}).exit_status, 0);

  for (const char* wrong : {"EU-GB", "mars", ""}) {
    r = session_.Run({"region-set", wrong});
    EXPECT_EQ(r.out, kInvalidRegion) << wrong;
    EXPECT_EQ(r.exit_status, 1);
  }
  EXPECT_EQ(Settings()["region"], "sydney");
}

TEST_F(AuthCommands, RegionSetByNumberAsksAgainUntilTheAnswerIsValid) {
  ASSERT_EQ(session_.Login(), "");
  session_.OnStaging();
  const std::string again = "Please enter a number between 1 to 5.\n";
  // The last argument is what the user types: a number out of range, a word, an empty line, then
  // 3. Each answer is echoed in the output, and each wrong one brings the hint and the whole menu
  // again.
  ProcessResult r = session_.Run({"region-set"}, {}, "9\nabc\n\n3\n");
  EXPECT_EQ(r.out, kChoice + std::string("9\n") + again + kChoice + "abc\n" + again + kChoice +
                       "\n" + again + kChoice + "3\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Settings()["region"], "eu-gb");

  // Input that ends chooses nothing, never the first region.
  r = session_.Run({"region-set"}, {}, "");
  EXPECT_EQ(r.out, kChoice + std::string(kInvalidRegion));
  EXPECT_EQ(r.exit_status, 1);
  r = session_.Run({"region-set"}, {}, "7\n");
  // The wrong answer is asked for again, and it is the end of input at the second menu that gives
  // the error.
  EXPECT_EQ(r.out, kChoice + std::string("7\n") + again + kChoice + kInvalidRegion);
  EXPECT_EQ(Settings()["region"], "eu-gb");
}

TEST_F(AuthCommands, RegionSetOnAHandMadeProductionInitTargetsTheGlobalEndpointFirst) {
  ASSERT_EQ(session_.Login(), "");
  const Json stored = Settings()["api-tq-endpoint"];
  ProcessResult r = session_.Run({"region-set", "eu-gb"});
  EXPECT_EQ(r.out, kUnreachable);
  EXPECT_EQ(r.exit_status, 1);
  Json settings = Settings();
  EXPECT_FALSE(settings.contains("region")) << settings;
  // Only the production endpoint failed: the stored one stays, and the next command uses it.
  EXPECT_EQ(settings["api-tq-endpoint"], stored);
  r = session_.Run({"clusters", "-s"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
}

TEST_F(AuthCommands, APIKeyResetAsksFirst) {
  ASSERT_EQ(session_.Login(), "");
  const std::string question = "Reset account API key? (Y/N)> ";
  ProcessResult r = session_.Run({"api-key-reset", "-s"}, {}, "y\n");
  EXPECT_EQ(r.out, question + "y\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  // Counted by the service, so the reset was really made, and once.
  EXPECT_EQ(State()["apiKeyResets"], 1);

  r = session_.Run({"api-key-reset", "-s"}, {}, "n\n");
  EXPECT_EQ(r.out, question + "n\nFAILED\nOperation cancelled\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  r = session_.Run({"api-key-reset", "-s"}, {}, "");
  EXPECT_EQ(r.out, question + "FAILED\nOperation cancelled\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // Still one: neither "n" nor the end of input sent a request.
  EXPECT_EQ(State()["apiKeyResets"], 1);

  Answer("POST", "/v1/keys",
         Json{{"incidentID", "77aa"},
              {"code", "E0010"},
              {"description", "The API key cannot be reset now."},
              {"type", "Authentication"}},
         409);
  // The full word counts as consent too, since the command gets as far as the service's refusal.
  r = session_.Run({"api-key-reset", "-s"}, {}, "yes\n");
  EXPECT_EQ(r.out, question +
                       "yes\nFAILED\n\nThe API key cannot be reset now. (E0010)\nIncident ID: "
                       "77aa\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(AuthCommands, CredentialsAreSetWithBothFlagsAndUnset) {
  ASSERT_EQ(session_.Login(), "");
  // The flags given and the parameter that the error names. The user name is checked first, so it
  // is the one reported when both are missing.
  struct Case {
    std::vector<std::string> flags;
    std::string missing;
  } cases[] = {
      {{}, "infrastructure-username"},
      {{"--infrastructure-api-key", "k1"}, "infrastructure-username"},
      {{"--infrastructure-username", "u1"}, "infrastructure-api-key"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"credentials-set", "-s"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    ProcessResult r = session_.Run(args);
    EXPECT_EQ(r.out, "FAILED\nParameter --" + c.missing + " is required\n\n\n");
    EXPECT_EQ(r.exit_status, 1);
  }
  // None of the incomplete calls changed anything at the service.
  EXPECT_EQ(State()["infrastructureUsername"], "");

  ProcessResult r = session_.Run({"credentials-set", "-s", "--infrastructure-username", "infra-1",
                                  "--infrastructure-api-key", "k1"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(State()["infrastructureUsername"], "infra-1");

  r = session_.Run({"credentials-unset", "-s"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(State()["infrastructureUsername"], "");

  // This answer has a recovery hint, which is printed after the description with two blanks
  // between them.
  Answer("DELETE", "/v1/credentials",
         Json{{"incidentID", "88bb"},
              {"code", "E0011"},
              {"description", "No credentials are set."},
              {"recoveryCLI", "Run cv tq credentials-set."},
              {"type", "Authentication"}},
         404);
  r = session_.Run({"credentials-unset", "-s"});
  EXPECT_EQ(r.out,
            "FAILED\n\nNo credentials are set.  Run cv tq credentials-set. (E0011)\nIncident ID: "
            "88bb\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

// Runs the command with the trace on standard error, with the trace in a file, and against a
// refusal that quotes the key, then searches everything these runs left behind.
TEST_F(AuthCommands, TheInfrastructureKeyIsNeverShownTracedOrWritten) {
  ASSERT_EQ(session_.Login(), "");
  const std::string key = "Zq7-very-secret-api-key";
  const std::vector<std::string> args = {"credentials-set", "--infrastructure-username", "infra-1",
                                         "--infrastructure-api-key", key};
  const std::string trace_file = session_.home() + "/trace.log";

  ProcessResult to_terminal = session_.Run(args, {{"CORVEL_TRACE", "true"}});
  ProcessResult to_file = session_.Run(args, {{"CORVEL_TRACE", trace_file}});
  // Prepared after the two traced runs, which need the normal answer to succeed.
  Answer("POST", "/v1/credentials",
         Json{{"incidentID", "99cc"},
              {"code", "E0012"},
              {"description", "The key " + key + " was refused."},
              {"type", "Authentication"}},
         400);
  ProcessResult refused = session_.Run(args);
  EXPECT_EQ(refused.out,
            "FAILED\n\nThe key [PRIVATE DATA HIDDEN] was refused. (E0012)\nIncident ID: 99cc\n\n");

  EXPECT_EQ(to_terminal.exit_status, 0) << to_terminal.out;
  EXPECT_EQ(to_file.exit_status, 0) << to_file.out;
  std::string traced = ReadFile(trace_file);
  // The header is there, in one of its spellings, with its value masked.
  EXPECT_NE(to_terminal.err.find("X-Auth-Fundara-Ap"), std::string::npos) << to_terminal.err;
  // The mask has to be present in both traces; otherwise an empty trace would pass the search for
  // the key below.
  EXPECT_NE(to_terminal.err.find("[PRIVATE DATA HIDDEN]"), std::string::npos);
  EXPECT_NE(traced.find("[PRIVATE DATA HIDDEN]"), std::string::npos);
  for (const std::string& text : {to_terminal.out, to_terminal.err, to_file.out, to_file.err,
                                  traced, refused.out, refused.err}) {
    EXPECT_EQ(text.find(key), std::string::npos) << text;
  }
  // Covers each regular file that the commands left in the home directory, settings included. The
  // trace file is skipped because its text was searched above.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(session_.home())) {
    if (!entry.is_regular_file() || entry.path() == trace_file) continue;
    EXPECT_EQ(ReadFile(entry.path()).find(key), std::string::npos) << entry.path();
  }
  // The emulator's reported state must not give the key back either.
  EXPECT_EQ(State().dump().find(key), std::string::npos);
}

}  // namespace
}  // namespace tq::test
