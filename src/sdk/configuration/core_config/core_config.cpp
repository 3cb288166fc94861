#include "sdk/configuration/core_config/core_config.h"

#include <algorithm>
#include <cctype>

#include "sdk/configuration/config_helpers/config_helpers.h"
#include "sdk/configuration/core_config/cf_config_repository.h"
#include "sdk/configuration/core_config/cv_config_repository.h"
#include "sdk/configuration/core_config/token_claims.h"

namespace tq::sdk::configuration::core_config {
namespace {

bool EqualFold(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Answers each question from the file that holds the fact.
class ConfigRepository : public ReadWriter {
 public:
  ConfigRepository(const std::string& cf_path, const std::string& cv_path, ErrorHandler handler)
      : cf_(cf_path, handler), cv_(cv_path, handler) {}

  std::string APIEndpoint() const override { return cf_.Snapshot().Target; }
  bool HasAPIEndpoint() const override {
    auto d = cf_.Snapshot();
    return !d.Target.empty() && !d.APIVersion.empty();
  }
  std::string APIVersion() const override { return cf_.Snapshot().APIVersion; }
  std::string AuthenticationEndpoint() const override {
    return cf_.Snapshot().AuthorizationEndpoint;
  }
  std::string DopplerEndpoint() const override { return cf_.Snapshot().DopplerEndpoint; }
  std::string LoggregatorEndpoint() const override { return cf_.Snapshot().LoggregatorEndpoint; }
  std::string UAAEndpoint() const override { return cf_.Snapshot().UaaEndpoint; }
  std::string RoutingAPIEndpoint() const override { return cf_.Snapshot().RoutingAPIEndpoint; }
  std::string SSHOAuthClient() const override { return cf_.Snapshot().SSHOAuthClient; }
  std::string MinCFCLIVersion() const override { return cf_.Snapshot().MinCLIVersion; }
  std::string MinRecommendedCFCLIVersion() const override {
    return cf_.Snapshot().MinRecommendedCLIVersion;
  }
  std::string UAAOAuthClient() const override { return cf_.Snapshot().UAAOAuthClient; }
  std::string UAAOAuthClientSecret() const override { return cf_.Snapshot().UAAOAuthClientSecret; }
  std::string UAAToken() const override { return cf_.Snapshot().AccessToken; }
  std::string UAARefreshToken() const override { return cf_.Snapshot().RefreshToken; }
  bool IsLoggedIn() const override { return !cf_.Snapshot().AccessToken.empty(); }
  std::string Username() const override { return TokenClaim(UAAToken(), {"user_name"}); }
  std::string UserEmail() const override { return TokenClaim(UAAToken(), {"email"}); }
  std::string UserGUID() const override { return TokenClaim(UAAToken(), {"user_id"}); }
  core_config::OrganizationFields OrganizationFields() const override {
    return cf_.Snapshot().OrganizationFields;
  }
  core_config::SpaceFields SpaceFields() const override { return cf_.Snapshot().SpaceFields; }
  bool HasOrganization() const override {
    auto o = OrganizationFields();
    return !o.GUID.empty() && !o.Name.empty();
  }
  bool HasSpace() const override {
    auto s = SpaceFields();
    return !s.GUID.empty() && !s.Name.empty();
  }
  bool IsSSLDisabled() const override { return cf_.Snapshot().SSLDisabled; }
  std::uint64_t AsyncTimeout() const override { return cf_.Snapshot().AsyncTimeout; }

  std::string ConsoleEndpoint() const override { return cv_.Snapshot().ConsoleEndpoint; }
  core_config::Region Region() const override {
    auto d = cv_.Snapshot();
    return core_config::Region{d.RegionID, d.Region, d.RegionType};
  }
  std::string CloudName() const override { return CloudNameOf(cv_.Snapshot().RegionID); }
  std::string CloudType() const override { return cv_.Snapshot().RegionType; }
  std::string IAMToken() const override { return cv_.Snapshot().IAMToken; }
  std::string IAMRefreshToken() const override { return cv_.Snapshot().IAMRefreshToken; }
  std::string IAMID() const override { return TokenClaim(IAMToken(), {"iam_id"}); }
  core_config::Account Account() const override { return cv_.Snapshot().Account; }
  bool HasAccount() const override { return !Account().GUID.empty(); }
  std::string IMSAccountID() const override { return TokenClaim(IAMToken(), {"account", "ims"}); }
  core_config::ResourceGroup ResourceGroup() const override { return cv_.Snapshot().ResourceGroup; }
  bool HasResourceGroup() const override {
    auto g = ResourceGroup();
    return !g.GUID.empty() && !g.Name.empty();
  }
  std::vector<core_config::PluginRepo> PluginRepos() const override {
    return cv_.Snapshot().PluginRepos;
  }
  bool PluginRepo(const std::string& name, core_config::PluginRepo* out) const override {
    for (const auto& repo : PluginRepos()) {
      if (EqualFold(repo.Name, name)) {
        *out = repo;
        return true;
      }
    }
    return false;
  }
  std::string Locale() const override { return cv_.Snapshot().Locale; }
  std::string Trace() const override { return cv_.Snapshot().Trace; }
  std::string ColorEnabled() const override { return cv_.Snapshot().ColorEnabled; }
  int HTTPTimeout() const override { return cv_.Snapshot().HTTPTimeout; }
  bool CheckCLIVersionDisabled() const override { return cv_.Snapshot().CheckCLIVersionDisabled; }
  bool UsageStatsDisabled() const override { return cv_.Snapshot().UsageStatsDisabled; }
  std::string CLIInfoEndpoint() const override {
    std::string endpoint = cv_.Snapshot().CLIInfoEndpoint;
    return endpoint.empty() ? kDefaultCLIInfoEndpoint : endpoint;
  }

  void SetAPIEndpoint(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.Target = v; });
  }
  void SetAPIVersion(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.APIVersion = v; });
  }
  void SetAuthenticationEndpoint(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.AuthorizationEndpoint = v; });
  }
  void SetDopplerEndpoint(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.DopplerEndpoint = v; });
  }
  void SetLoggregatorEndpoint(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.LoggregatorEndpoint = v; });
  }
  void SetUAAEndpoint(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.UaaEndpoint = v; });
  }
  void SetRoutingAPIEndpoint(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.RoutingAPIEndpoint = v; });
  }
  void SetSSHOAuthClient(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.SSHOAuthClient = v; });
  }
  void SetMinCFCLIVersion(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.MinCLIVersion = v; });
  }
  void SetMinRecommendedCFCLIVersion(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.MinRecommendedCLIVersion = v; });
  }
  void SetUAAOAuthClient(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.UAAOAuthClient = v; });
  }
  void SetUAAOAuthClientSecret(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.UAAOAuthClientSecret = v; });
  }
  void SetUAAToken(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.AccessToken = v; });
  }
  void SetUAARefreshToken(const std::string& v) override {
    cf_.Update([&](CFConfigData& d) { d.RefreshToken = v; });
  }
  void SetOrganizationFields(const core_config::OrganizationFields& v) override {
    cf_.Update([&](CFConfigData& d) { d.OrganizationFields = v; });
  }
  void SetSpaceFields(const core_config::SpaceFields& v) override {
    cf_.Update([&](CFConfigData& d) { d.SpaceFields = v; });
  }
  void SetSSLDisabled(bool v) override {
    cf_.Update([&](CFConfigData& d) { d.SSLDisabled = v; });
  }
  void SetAsyncTimeout(std::uint64_t v) override {
    cf_.Update([&](CFConfigData& d) { d.AsyncTimeout = v; });
  }

  void SetConsoleEndpoint(const std::string& v) override {
    cv_.Update([&](CVConfigData& d) { d.ConsoleEndpoint = v; });
  }
  void SetRegion(const core_config::Region& v) override {
    cv_.Update([&](CVConfigData& d) {
      d.RegionID = v.ID;
      d.Region = v.Name;
      d.RegionType = v.Type;
    });
  }
  void SetIAMToken(const std::string& v) override {
    cv_.Update([&](CVConfigData& d) { d.IAMToken = v; });
  }
  void SetIAMRefreshToken(const std::string& v) override {
    cv_.Update([&](CVConfigData& d) { d.IAMRefreshToken = v; });
  }
  void SetRenewedTokens(const std::string& iam, const std::string& iam_refresh,
                        const std::string& uaa, const std::string& uaa_refresh) override {
    cv_.Patch({{"IAMToken", iam}, {"IAMRefreshToken", iam_refresh}});
    cf_.Patch({{"AccessToken", uaa}, {"RefreshToken", uaa_refresh}});
  }
  void SetIAMID(const std::string& v) override {
    cv_.Update([&](CVConfigData& d) { d.IAMID = v; });
  }
  void SetAccount(const core_config::Account& v) override {
    cv_.Update([&](CVConfigData& d) { d.Account = v; });
  }
  void SetResourceGroup(const core_config::ResourceGroup& v) override {
    cv_.Update([&](CVConfigData& d) { d.ResourceGroup = v; });
  }
  void SetPluginRepo(const core_config::PluginRepo& v) override {
    cv_.Update([&](CVConfigData& d) { d.PluginRepos.push_back(v); });
  }
  void UnsetPluginRepo(const std::string& name) override {
    cv_.Update([&](CVConfigData& d) {
      std::erase_if(d.PluginRepos,
                    [&](const core_config::PluginRepo& r) { return EqualFold(r.Name, name); });
    });
  }
  void SetHTTPTimeout(int v) override {
    cv_.Update([&](CVConfigData& d) { d.HTTPTimeout = v; });
  }
  void SetCheckCLIVersionDisabled(bool v) override {
    cv_.Update([&](CVConfigData& d) { d.CheckCLIVersionDisabled = v; });
  }
  void SetUsageStatsDisabled(bool v) override {
    cv_.Update([&](CVConfigData& d) { d.UsageStatsDisabled = v; });
  }
  void SetCLIInfoEndpoint(const std::string& v) override {
    cv_.Update([&](CVConfigData& d) { d.CLIInfoEndpoint = v; });
  }

  void SetLocale(const std::string& v) override {
    cv_.Update([&](CVConfigData& d) { d.Locale = v; });
    cf_.Update([&](CFConfigData& d) { d.Locale = v; });
  }
  void SetTrace(const std::string& v) override {
    cv_.Update([&](CVConfigData& d) { d.Trace = v; });
    cf_.Update([&](CFConfigData& d) { d.Trace = v; });
  }
  void SetColorEnabled(const std::string& v) override {
    cv_.Update([&](CVConfigData& d) { d.ColorEnabled = v; });
    cf_.Update([&](CFConfigData& d) { d.ColorEnabled = v; });
  }

 private:
  CFConfigRepository cf_;
  CVConfigRepository cv_;
};

}  // namespace

std::shared_ptr<ReadWriter> NewCoreConfig(ErrorHandler handler) {
  return NewCoreConfigFromPath(config_helpers::CFConfigFilePath(), config_helpers::ConfigFilePath(),
                               std::move(handler));
}

std::shared_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cf_config_path,
                                                  const std::string& cv_config_path,
                                                  ErrorHandler handler) {
  return std::make_shared<ConfigRepository>(cf_config_path, cv_config_path, std::move(handler));
}

}  // namespace tq::sdk::configuration::core_config
