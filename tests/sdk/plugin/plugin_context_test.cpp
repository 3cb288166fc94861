#include "sdk/plugin/plugin_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sdk/configuration/atomic_file.h"
#include "sdk/configuration/file_util.h"
#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tq::sdk::plugin {
namespace {

using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;
namespace cc = configuration::core_config;

class PluginContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = test::MakeTempDir("tq-context");
    for (const char* name :
         {"CORVEL_HOME", "CORVEL_CLI", "CORVEL_COLOR", "CORVEL_PLUGIN_NAMESPACE", "CORVEL_TRACE"}) {
      const char* v = std::getenv(name);
      // Copied at once, because the pointer from getenv may become invalid when the variable is
      // changed. An empty optional records that the variable was not set, which differs from being
      // set to nothing.
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
      test::SetEnvVar(name, nullptr);
    }
    test::SetEnvVar("CORVEL_HOME", home_.string().c_str());
    cv_path_ = home_ / ".corvel" / "config.json";
    cf_path_ = home_ / ".corvel" / ".cf" / "config.json";
    plugin_dir_ = home_ / ".corvel" / "plugins" / "tessaro";
    WriteFile(cv_path_.string(),
              R"({"IAMToken": "Bearer old-iam", "IAMRefreshToken": "old-iam-refresh",
      "Trace": "false", "ColorEnabled": "true", "Account": {"GUID": "acc-1", "Name": "A"},
      "CheckCLIVersionDisabled": true, "RegionID": "nuvari:yp:us-south", "Region": "us-south"})");
    WriteFile(cf_path_.string(), R"({"ConfigVersion": 3, "Target": "https://api.eu-de.example.test",
      "APIVersion": "2", "AccessToken": "bearer old-uaa", "RefreshToken": "old-uaa-refresh",
      "OrganizationFields": {"GUID": "o", "Name": "org"}})");
  }
  void TearDown() override {
    // A test's hook may refer to its local variables, so it is taken out before anything else
    // here.
    configuration::SetWriteFileFaultForTesting(nullptr);
    for (const auto& [name, value] : saved_) {
      if (value)
        test::SetEnvVar(name.c_str(), value->c_str());
      else
        test::SetEnvVar(name.c_str(), nullptr);
    }
    fs::remove_all(home_);
  }

  std::shared_ptr<PluginContext> Context(IAMRenewal iam = {}, UAARenewal uaa = {}) {
    config_ = cc::NewCoreConfig();
    return CreatePluginContext(plugin_dir_.string(), config_, std::move(iam), std::move(uaa));
  }

  // The four stored tokens, as the files hold them now.
  std::vector<std::string> StoredTokens() const {
    // Reads the disk and not config_, so values that were changed only in memory do not show. The
    // order is IAM access, IAM refresh, UAA access, UAA refresh.
    Json cv = Json::parse(ReadFile(cv_path_.string()));
    Json cf = Json::parse(ReadFile(cf_path_.string()));
    return {cv["IAMToken"], cv["IAMRefreshToken"], cf["AccessToken"], cf["RefreshToken"]};
  }

  fs::path home_, cv_path_, cf_path_, plugin_dir_;
  std::shared_ptr<cc::ReadWriter> config_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PluginContextTest, ReadsTheHostConfiguration) {
  auto ctx = Context();
  EXPECT_EQ(ctx->APIEndpoint(), "https://api.eu-de.example.test");
  EXPECT_EQ(ctx->APIVersion(), "2");
  EXPECT_TRUE(ctx->HasAPIEndpoint());
  EXPECT_EQ(ctx->AccountID(), "acc-1");
  EXPECT_EQ(ctx->Account().Name, "A");
  EXPECT_EQ(ctx->CurrentOrg().Name, "org");
  EXPECT_TRUE(ctx->HasOrganization());
  // The file has organization fields but none for a space.
  EXPECT_FALSE(ctx->HasSpace());
  EXPECT_EQ(ctx->CloudName(), "corvel");
  EXPECT_EQ(ctx->Region().Name, "us-south");
  EXPECT_EQ(ctx->IAMToken(), "Bearer old-iam");
  EXPECT_EQ(ctx->UAAToken(), "bearer old-uaa");
  EXPECT_TRUE(ctx->IsLoggedIn());
  // The file stores the opposite: a true "disabled" flag must come out as false here.
  EXPECT_FALSE(ctx->VersionCheckEnabled());
  EXPECT_EQ(ctx->PluginDirectory(), plugin_dir_.string());
  // Neither file holds this address; it is derived from the API endpoint by replacing the leading
  // "api" of the host with "iam".
  EXPECT_EQ(ctx->IAMTokenEndpoint(), "https://iam.eu-de.example.test");
}

TEST_F(PluginContextTest, NothingIsCached) {
  auto ctx = Context();
  EXPECT_EQ(ctx->IAMToken(), "Bearer old-iam");
  ASSERT_FALSE(config_->SetRenewedTokens("Bearer iam-2", "r-2", "bearer uaa-2", "u-2"));
  EXPECT_EQ(ctx->IAMToken(), "Bearer iam-2");
  EXPECT_EQ(ctx->IAMRefreshToken(), "r-2");
  EXPECT_EQ(ctx->UAAToken(), "bearer uaa-2");
}

TEST_F(PluginContextTest, EnvironmentOverrides) {
  auto ctx = Context();
  EXPECT_EQ(ctx->CLIName(), "cv");
  EXPECT_EQ(ctx->Trace(), "false");
  EXPECT_EQ(ctx->ColorEnabled(), "true");
  EXPECT_EQ(ctx->CommandNamespace(), "");

  // A variable set to the empty string counts as not set: the name falls back to "cv", and trace
  // and color to the values in the file.
  test::SetEnvVar("CORVEL_CLI", "");
  test::SetEnvVar("CORVEL_TRACE", "");
  test::SetEnvVar("CORVEL_COLOR", "");
  EXPECT_EQ(ctx->CLIName(), "cv");
  EXPECT_EQ(ctx->Trace(), "false");
  EXPECT_EQ(ctx->ColorEnabled(), "true");

  test::SetEnvVar("CORVEL_CLI", "corvel");
  test::SetEnvVar("CORVEL_TRACE", "true");
  test::SetEnvVar("CORVEL_COLOR", "false");
  test::SetEnvVar("CORVEL_PLUGIN_NAMESPACE", "tq");
  EXPECT_EQ(ctx->CLIName(), "corvel");
  EXPECT_EQ(ctx->Trace(), "true");
  EXPECT_EQ(ctx->ColorEnabled(), "false");
  EXPECT_EQ(ctx->CommandNamespace(), "tq");
}

TEST_F(PluginContextTest, PluginConfigLivesInThePluginDirectory) {
  auto ctx = Context();
  // The plugin directory does not exist yet, so this write creates it along with the file.
  ASSERT_FALSE(ctx->PluginConfig().Set("region", "eu-de"));
  EXPECT_EQ(ReadFile((plugin_dir_ / "config.json").string()), "{\n  \"region\": \"eu-de\"\n}");
}

TEST_F(PluginContextTest, IAMRenewalStoresEachFilesTwoTokensInOneWriteHostFileFirst) {
  std::string asked;
  rest::HTTPClient http;
  auto ctx = Context([&](const cc::Reader& config, const std::string& refresh,
                         rest::HTTPClient& through, IAMTokens* out) {
    EXPECT_EQ(config.APIEndpoint(), "https://api.eu-de.example.test");
    EXPECT_EQ(&through, &http);
    asked = refresh;
    *out = IAMTokens{"Bearer new-iam", "new-iam-refresh", "Bearer new-uaa", "new-uaa-refresh"};
    return MaybeError();
  });
  ctx->IAMToken();  // load both files before watching the writes
  ctx->UAAToken();
  // Before each file write, the files show every earlier write complete.
  std::vector<std::vector<std::string>> before_each_write;
  configuration::SetWriteFileFaultForTesting([&](const std::string& step) -> MaybeError {
    if (step == "write") before_each_write.push_back(StoredTokens());
    return std::nullopt;
  });
  std::string token;
  ASSERT_FALSE(ctx->RefreshIAMToken(&token, http));
  EXPECT_EQ(asked, "old-iam-refresh");
  EXPECT_EQ(token, "Bearer new-iam");
  using V = std::vector<std::string>;
  EXPECT_EQ(
      before_each_write,
      (std::vector<V>{{"Bearer old-iam", "old-iam-refresh", "bearer old-uaa", "old-uaa-refresh"},
                      {"Bearer new-iam", "new-iam-refresh", "bearer old-uaa", "old-uaa-refresh"}}));
  EXPECT_EQ(StoredTokens(),
            (V{"Bearer new-iam", "new-iam-refresh", "Bearer new-uaa", "new-uaa-refresh"}));
  EXPECT_EQ(ctx->IAMToken(), "Bearer new-iam");
}

TEST_F(PluginContextTest, FailedRenewalStoresNothing) {
  auto ctx = Context(
      [](const cc::Reader&, const std::string&, rest::HTTPClient&, IAMTokens* out) -> MaybeError {
        out->iam_access_token = "half-made";
        Error e = MakeError("Invalid token: expired");
        e.kind = ErrorKind::kInvalidToken;
        return e;
      },
      [](const cc::Reader&, const std::string&, rest::HTTPClient&, UAATokens*) -> MaybeError {
        return MakeError("Remote server error");
      });
  const std::string cv_before = ReadFile(cv_path_.string()),
                    cf_before = ReadFile(cf_path_.string());
  std::string token = "stale";
  rest::HTTPClient http;
  auto err = ctx->RefreshIAMToken(&token, http);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Invalid token: expired");
  EXPECT_EQ(err->kind, ErrorKind::kInvalidToken);
  EXPECT_EQ(token, "");
  err = ctx->RefreshUAAToken(&token, http);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Remote server error");
  EXPECT_EQ(ReadFile(cv_path_.string()), cv_before);
  EXPECT_EQ(ReadFile(cf_path_.string()), cf_before);
  EXPECT_EQ(ctx->IAMToken(), "Bearer old-iam");
}

TEST_F(PluginContextTest, RenewedTokensThatCannotBeSavedAreAConfigurationError) {
  auto ctx = Context([](const cc::Reader&, const std::string&, rest::HTTPClient&, IAMTokens* out) {
    *out = IAMTokens{"Bearer new-iam", "new-iam-refresh", "Bearer new-uaa", "new-uaa-refresh"};
    return MaybeError();
  });
  const std::string cv_before = ReadFile(cv_path_.string());
  configuration::SetWriteFileFaultForTesting([](const std::string& step) -> MaybeError {
    if (step == "rename") return MakeError("disk full");
    return std::nullopt;
  });
  std::string token = "stale";
  rest::HTTPClient http;
  MaybeError err = ctx->RefreshIAMToken(&token, http);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kConfiguration);
  EXPECT_EQ(err->message, "configuration error: disk full");
  EXPECT_EQ(token, "");
  EXPECT_EQ(ReadFile(cv_path_.string()), cv_before);
}

TEST_F(PluginContextTest, UAARenewalStoresTwoTokens) {
  std::string asked;
  rest::HTTPClient http;
  auto ctx = Context({}, [&](const cc::Reader&, const std::string& refresh,
                             rest::HTTPClient& through, UAATokens* out) {
    EXPECT_EQ(&through, &http);
    asked = refresh;
    *out = UAATokens{"bearer new-uaa", "new-uaa-refresh"};
    return MaybeError();
  });
  std::string token;
  ASSERT_FALSE(ctx->RefreshUAAToken(&token, http));
  EXPECT_EQ(asked, "old-uaa-refresh");
  EXPECT_EQ(token, "bearer new-uaa");
  EXPECT_EQ(StoredTokens(), (std::vector<std::string>{"Bearer old-iam", "old-iam-refresh",
                                                      "bearer new-uaa", "new-uaa-refresh"}));
}

TEST_F(PluginContextTest, GetPluginContextReadsBothHostFilesAndReportsABadOne) {
  const std::string good = ReadFile(cv_path_.string());
  WriteFile(cv_path_.string(), "{\"Locale\": ");
  auto broken = GetPluginContext("tessaro");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, ErrorKind::kConfiguration);
  EXPECT_EQ(
      broken.error().message,
      "configuration error: " + configuration::ShownPath(home_.string() + "/.corvel/config.json") +
          " is not valid JSON: syntax error while parsing value - unexpected "
          "end of input; expected '[', '{', or a literal (line 1, column 12)");
  EXPECT_EQ(ReadFile(cv_path_.string()), "{\"Locale\": ");

  WriteFile(cv_path_.string(), good);
  auto ctx = GetPluginContext("tessaro");
  ASSERT_TRUE(ctx);
  // Joined with "/" as the configuration rule does, which on Windows follows a home in "\\" form.
  EXPECT_EQ((*ctx)->PluginDirectory(), home_.string() + "/.corvel/plugins/tessaro");
  EXPECT_EQ((*ctx)->APIEndpoint(), "https://api.eu-de.example.test");
}

}  // namespace
}  // namespace tq::sdk::plugin
