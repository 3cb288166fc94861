#include "sdk/configuration/core_config/core_config.h"

#include "sdk/configuration/config_helpers/config_helpers.h"
#include "sdk/configuration/core_config/cf_config_repository.h"
#include "sdk/configuration/core_config/cv_config_repository.h"
#include "sdk/configuration/core_config/token_claims.h"

namespace tq::sdk::configuration::core_config {
namespace {

// Answers each question from the file that holds the fact.
class ConfigRepository : public ReadWriter {
 public:
  ConfigRepository(const std::string& cf_path, const std::string& cv_path)
      : cf_(cf_path), cv_(cv_path) {}

  // The host file first: it holds the locale, the first thing a run asks for.
  MaybeError Load() const override {
    if (MaybeError err = cv_.Load()) return err;
    return cf_.Load();
  }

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
  std::string UAAEndpoint() const override { return cf_.Snapshot().UaaEndpoint; }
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

  std::string ConsoleEndpoint() const override { return cv_.Snapshot().ConsoleEndpoint; }
  core_config::Region Region() const override {
    auto d = cv_.Snapshot();
    return core_config::Region{d.RegionID, d.Region, d.RegionType};
  }
  std::string CloudName() const override { return CloudNameOf(cv_.Snapshot().RegionID); }
  std::string CloudType() const override { return cv_.Snapshot().RegionType; }
  std::string IAMToken() const override { return cv_.Snapshot().IAMToken; }
  std::string IAMRefreshToken() const override { return cv_.Snapshot().IAMRefreshToken; }
  core_config::Account Account() const override { return cv_.Snapshot().Account; }
  std::string IMSAccountID() const override { return TokenClaim(IAMToken(), {"account", "ims"}); }
  core_config::ResourceGroup ResourceGroup() const override { return cv_.Snapshot().ResourceGroup; }
  std::string Locale() const override { return cv_.Snapshot().Locale; }
  std::string Trace() const override { return cv_.Snapshot().Trace; }
  std::string ColorEnabled() const override { return cv_.Snapshot().ColorEnabled; }
  int HTTPTimeout() const override { return cv_.Snapshot().HTTPTimeout; }
  bool CheckCLIVersionDisabled() const override { return cv_.Snapshot().CheckCLIVersionDisabled; }

  MaybeError SetRenewedTokens(const std::string& iam, const std::string& iam_refresh,
                              const std::string& uaa, const std::string& uaa_refresh) override {
    if (MaybeError err = cv_.Patch({{"IAMToken", iam}, {"IAMRefreshToken", iam_refresh}}))
      return err;
    return SetRenewedUAATokens(uaa, uaa_refresh);
  }
  MaybeError SetRenewedUAATokens(const std::string& uaa, const std::string& uaa_refresh) override {
    return cf_.Patch({{"AccessToken", uaa}, {"RefreshToken", uaa_refresh}});
  }

 private:
  // Each record has its own file, so a Cloud Foundry setter does not rewrite the host file. A
  // getter touches just one of them, and the other may stay unloaded.
  CFConfigRepository cf_;
  CVConfigRepository cv_;
};

}  // namespace

std::shared_ptr<ReadWriter> NewCoreConfig() {
  return NewCoreConfigFromPath(config_helpers::CFConfigFilePath(),
                               config_helpers::ConfigFilePath());
}

std::shared_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cf_config_path,
                                                  const std::string& cv_config_path) {
  return std::make_shared<ConfigRepository>(cf_config_path, cv_config_path);
}

}  // namespace tq::sdk::configuration::core_config
