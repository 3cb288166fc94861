#include "emulator/login.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "emulator/tokens.h"
#include "tests/emulator/emulator_in_process.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/scoped_env.h"

namespace tq::emulator {
namespace {

using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// Returns the keys in the order the object holds them, so comparing with a list checks order as
// well as content.
std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

class LoginTest : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    home_ = Scratch() + "/home";
  }

  // The home is always replaced, so a test cannot write elsewhere by accident. The URL is filled
  // in only when empty, which lets a test pass a bad one. An empty result means success; the
  // report is dropped.
  MaybeError DoLogin(LoginOptions options = {}) {
    options.home = home_;
    if (options.url.empty()) options.url = emulator_->URL();
    std::string report;
    return Login(options, &report);
  }

  // The path is relative to .corvel in the home. Text that is not JSON makes the parse throw,
  // which fails the test.
  Json File(const std::string& relative) {
    return Json::parse(ReadFile(home_ + "/.corvel/" + relative));
  }

  std::string home_;
};

TEST_F(LoginTest, WritesTheHostFilesWithTheirKeys) {
  ASSERT_EQ(DoLogin(), std::nullopt);
  Json host = File("config.json");
  // The whole list is compared, so a key that is added, missing or moved fails here.
  EXPECT_EQ(Keys(host), (std::vector<std::string>{
                            "ConsoleEndpoint", "Region", "RegionID", "RegionType", "IAMID",
                            "IAMToken", "IAMRefreshToken", "Account", "ResourceGroup",
                            "PluginRepos", "Locale", "Trace", "ColorEnabled", "HTTPTimeout",
                            "CLIInfoEndpoint", "CheckCLIVersionDisabled", "UsageStatsDisabled"}));
  EXPECT_EQ(host["Region"], "us-south");
  EXPECT_EQ(host["RegionID"], "nuvari:yp:us-south");
  EXPECT_EQ(host["Account"]["GUID"], kAccountID);
  EXPECT_EQ(Keys(host["Account"]), (std::vector<std::string>{"GUID", "Name", "Owner"}));
  std::string iam = host["IAMToken"];
  // Searching backwards from position 0 can only match at the start, so this is a test for the
  // prefix.
  ASSERT_EQ(iam.rfind("Bearer ", 0), 0u);
  // The token and refresh token work against the emulator.
  auto listing = Client().Get(
      "/v1/clusters",
      {{"Authorization", iam}, {"X-Region", "us-south"}, {"X-Auth-Resource-Account", kAccountID}});
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->status, 200);
  auto refresh = Client().Post(
      "/oidc/token", {{"Authorization", "Basic Y3Y6Y3Y="}},
      "grant_type=refresh_token&refresh_token=" + host["IAMRefreshToken"].get<std::string>(),
      "application/x-www-form-urlencoded");
  ASSERT_TRUE(refresh);
  EXPECT_EQ(refresh->status, 200);

  Json cf = File(".cf/config.json");
  EXPECT_EQ(Keys(cf), (std::vector<std::string>{"ConfigVersion",
                                                "Target",
                                                "APIVersion",
                                                "AuthorizationEndpoint",
                                                "LoggregatorEndpoint",
                                                "DopplerEndpoint",
                                                "UaaEndpoint",
                                                "RoutingAPIEndpoint",
                                                "AccessToken",
                                                "RefreshToken",
                                                "UAAOAuthClient",
                                                "UAAOAuthClientSecret",
                                                "SSHOAuthClient",
                                                "OrganizationFields",
                                                "SpaceFields",
                                                "SSLDisabled",
                                                "AsyncTimeout",
                                                "Trace",
                                                "ColorEnabled",
                                                "Locale",
                                                "PluginRepos",
                                                "MinCLIVersion",
                                                "MinRecommendedCLIVersion"}));
  EXPECT_EQ(cf["ConfigVersion"], 3);
  // The host files name the emulator as api.localhost, while the plug-in's own endpoint further
  // down keeps the plain URL.
  std::string api = "http://api.localhost:" + std::to_string(emulator_->Port());
  EXPECT_EQ(cf["Target"], api);
  EXPECT_EQ(cf["AuthorizationEndpoint"], api);
  // This file has the scheme word in lower case, unlike the "Bearer " of the host's file.
  EXPECT_EQ(cf["AccessToken"].get<std::string>().rfind("bearer ", 0), 0u);
  EXPECT_EQ(cf["UAAOAuthClient"], "cf");
  EXPECT_FALSE(cf["OrganizationFields"]["QuotaDefinition"].contains("guid"));

  std::string settings_path = home_ + "/.corvel/plugins/tessaro/config.json";
  Json settings = File("plugins/tessaro/config.json");
  EXPECT_EQ(settings["api-tq-endpoint"], emulator_->URL());
  EXPECT_EQ(settings["api-cv-endpoint"], api);
  // The setting is the string "true", not a JSON boolean.
  EXPECT_EQ(settings["api-manual-init"], "true");
  std::vector<std::string> keys = Keys(settings);
  // The plug-in's settings are sorted by key, while the two host files keep a fixed order that is
  // not alphabetical.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // Reads the raw text, since the two-space indent is lost once parsed.
  EXPECT_EQ(ReadFile(settings_path).substr(0, 4), "{\n  ");

  struct stat st;
  ASSERT_EQ(::stat((home_ + "/.corvel/config.json").c_str(), &st), 0);
  // The mask leaves the permission bits alone. The file holds tokens, so only its owner may read
  // or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LoginTest, KeepsTheOtherSettingsOfExistingFiles) {
  // Covers three kinds of key: preferences to keep, a token to replace, and one that is not in the
  // list a fresh login writes.
  WriteFile(home_ + "/.corvel/config.json",
            R"({"Locale": "de_DE", "Trace": "true", "IAMToken": "old", "Extra": 1})");
  WriteFile(home_ + "/.corvel/plugins/tessaro/config.json",
            R"({"region": "eu-de", "user-messages": "[]"})");
  LoginOptions options;
  // Differs from the eu-de in the plug-in's old settings, so a stale region could not pass for the
  // new one.
  options.region = "eu-gb";
  ASSERT_EQ(DoLogin(options), std::nullopt);
  Json host = File("config.json");
  EXPECT_EQ(host["Locale"], "de_DE");
  EXPECT_EQ(host["Trace"], "true");
  EXPECT_EQ(host["Extra"], 1);
  EXPECT_EQ(host["Region"], "eu-gb");
  EXPECT_NE(host["IAMToken"], "old");
  Json settings = File("plugins/tessaro/config.json");
  EXPECT_EQ(settings["user-messages"], "[]");
  EXPECT_FALSE(settings.contains("region"));  // the host's region applies, as after a login
}

TEST_F(LoginTest, RefusesToOverwriteAFileItCannotRead) {
  WriteFile(home_ + "/.corvel/config.json", "{not json");
  MaybeError err = DoLogin();
  ASSERT_NE(err, std::nullopt);
  EXPECT_NE(err->message.find("left unchanged"), std::string::npos);
  // The text is compared as it stands, so even a rewrite with the same meaning would fail.
  EXPECT_EQ(ReadFile(home_ + "/.corvel/config.json"), "{not json");
}

TEST_F(LoginTest, FailsClearlyOnBadInput) {
  LoginOptions options;
  options.region = "mars";
  EXPECT_NE(DoLogin(options), std::nullopt);
  options = {};
  options.url = "ftp://127.0.0.1:1";
  EXPECT_NE(DoLogin(options), std::nullopt);
  options.url = "http://127.0.0.1:" + std::to_string(test::RefusedPort());
  EXPECT_NE(DoLogin(options), std::nullopt);
  EXPECT_FALSE(fs::exists(home_ + "/.corvel/config.json"));
  options = {};
  options.plugin_settings = false;
  ASSERT_EQ(DoLogin(options), std::nullopt);
  EXPECT_FALSE(fs::exists(home_ + "/.corvel/plugins/tessaro/config.json"));
}

TEST_F(LoginTest, TrustsTheTestAuthorityOverTLS) {
  options_.tls = true;
  options_.cert_dir = Scratch() + "/certs";
  Restart();
  ASSERT_FALSE(emulator_->CACertFile().empty());
  {
    test::ScopedEnv no_ca("SSL_CERT_FILE", nullptr);
    MaybeError untrusted = DoLogin();
    ASSERT_NE(untrusted, std::nullopt);
  }
  test::ScopedEnv ca("SSL_CERT_FILE", emulator_->CACertFile().c_str());
  ASSERT_EQ(DoLogin(), std::nullopt);
  EXPECT_EQ(File(".cf/config.json")["Target"],
            "https://api.localhost:" + std::to_string(emulator_->Port()));
}

TEST(HostAPIEndpointTest, LoopbackHostsBecomeApiLocalhost) {
  struct Case {
    const char* url;
    const char* want;
  } cases[] = {
      {"http://127.0.0.1:8790", "http://api.localhost:8790"},
      {"https://127.0.0.1:8790/", "https://api.localhost:8790/"},
      {"https://localhost:1", "https://api.localhost:1"},
      {"https://127.0.0.10:1", "https://127.0.0.10:1"},
      {"https://emulator.example:1", "https://emulator.example:1"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostAPIEndpoint(c.url), c.want) << c.url;
}

}  // namespace
}  // namespace tq::emulator
