#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/configuration/core_config/config_file.h"
#include "sdk/configuration/core_config/records.h"

namespace tq::sdk::configuration::core_config {

/// The questions the host configuration answers. Each loads its file on first use; load
/// errors go to the error handler given when the configuration was opened.
class Reader {
 public:
  virtual ~Reader() = default;

  /// "Target" of the Cloud Foundry file: the host platform's API endpoint.
  virtual std::string APIEndpoint() const = 0;
  /// Whether both "Target" and "APIVersion" are set.
  virtual bool HasAPIEndpoint() const = 0;
  /// "APIVersion".
  virtual std::string APIVersion() const = 0;
  /// "AuthorizationEndpoint".
  virtual std::string AuthenticationEndpoint() const = 0;
  /// "DopplerEndpoint".
  virtual std::string DopplerEndpoint() const = 0;
  /// "LoggregatorEndpoint".
  virtual std::string LoggregatorEndpoint() const = 0;
  /// "UaaEndpoint".
  virtual std::string UAAEndpoint() const = 0;
  /// "RoutingAPIEndpoint".
  virtual std::string RoutingAPIEndpoint() const = 0;
  /// "SSHOAuthClient".
  virtual std::string SSHOAuthClient() const = 0;
  /// "MinCLIVersion".
  virtual std::string MinCFCLIVersion() const = 0;
  /// "MinRecommendedCLIVersion".
  virtual std::string MinRecommendedCFCLIVersion() const = 0;
  /// "UAAOAuthClient" ("cf" unless the file says otherwise).
  virtual std::string UAAOAuthClient() const = 0;
  /// "UAAOAuthClientSecret".
  virtual std::string UAAOAuthClientSecret() const = 0;
  /// The UAA access token with its type ("AccessToken").
  virtual std::string UAAToken() const = 0;
  /// The UAA refresh token ("RefreshToken").
  virtual std::string UAARefreshToken() const = 0;
  /// Whether a UAA access token is stored.
  virtual bool IsLoggedIn() const = 0;
  /// The "user_name" claim of the UAA access token.
  virtual std::string Username() const = 0;
  /// The "email" claim of the UAA access token.
  virtual std::string UserEmail() const = 0;
  /// The "user_id" claim of the UAA access token.
  virtual std::string UserGUID() const = 0;
  virtual core_config::OrganizationFields OrganizationFields() const = 0;
  virtual core_config::SpaceFields SpaceFields() const = 0;
  /// Whether the organisation's GUID and name are both set.
  virtual bool HasOrganization() const = 0;
  /// Whether the space's GUID and name are both set.
  virtual bool HasSpace() const = 0;
  /// "SSLDisabled".
  virtual bool IsSSLDisabled() const = 0;
  /// "AsyncTimeout".
  virtual std::uint64_t AsyncTimeout() const = 0;

  /// "ConsoleEndpoint" of the host file.
  virtual std::string ConsoleEndpoint() const = 0;
  /// The current region ("RegionID", "Region", "RegionType").
  virtual core_config::Region Region() const = 0;
  /// The cloud name derived from "RegionID" (see `CloudNameOf`).
  virtual std::string CloudName() const = 0;
  /// "RegionType".
  virtual std::string CloudType() const = 0;
  /// The IAM access token with its type ("IAMToken").
  virtual std::string IAMToken() const = 0;
  /// "IAMRefreshToken".
  virtual std::string IAMRefreshToken() const = 0;
  /// The "iam_id" claim of the IAM token.
  virtual std::string IAMID() const = 0;
  virtual core_config::Account Account() const = 0;
  /// Whether the account's GUID is set.
  virtual bool HasAccount() const = 0;
  /// The "ims" member of the "account" claim of the IAM token.
  virtual std::string IMSAccountID() const = 0;
  /// The current resource group.
  virtual core_config::ResourceGroup ResourceGroup() const = 0;
  /// Whether the resource group's GUID and name are both set.
  virtual bool HasResourceGroup() const = 0;
  /// The host's plug-in repositories.
  virtual std::vector<core_config::PluginRepo> PluginRepos() const = 0;
  /// The first repository named `name` ignoring case; false when there is none.
  virtual bool PluginRepo(const std::string& name, core_config::PluginRepo* out) const = 0;
  /// "Locale" of the host file.
  virtual std::string Locale() const = 0;
  /// "Trace" of the host file.
  virtual std::string Trace() const = 0;
  /// "ColorEnabled" of the host file.
  virtual std::string ColorEnabled() const = 0;
  /// "HTTPTimeout".
  virtual int HTTPTimeout() const = 0;
  /// "CheckCLIVersionDisabled".
  virtual bool CheckCLIVersionDisabled() const = 0;
  /// "UsageStatsDisabled".
  virtual bool UsageStatsDisabled() const = 0;
  /// "CLIInfoEndpoint", or the host platform's information URL when it is empty.
  virtual std::string CLIInfoEndpoint() const = 0;
};

/// The host configuration with its setters. Each setter changes the record and rewrites
/// its whole file; save errors go to the error handler.
class ReadWriter : public Reader {
 public:
  virtual void SetAPIEndpoint(const std::string& value) = 0;
  virtual void SetAPIVersion(const std::string& value) = 0;
  virtual void SetAuthenticationEndpoint(const std::string& value) = 0;
  virtual void SetDopplerEndpoint(const std::string& value) = 0;
  virtual void SetLoggregatorEndpoint(const std::string& value) = 0;
  virtual void SetUAAEndpoint(const std::string& value) = 0;
  virtual void SetRoutingAPIEndpoint(const std::string& value) = 0;
  virtual void SetSSHOAuthClient(const std::string& value) = 0;
  virtual void SetMinCFCLIVersion(const std::string& value) = 0;
  virtual void SetMinRecommendedCFCLIVersion(const std::string& value) = 0;
  virtual void SetUAAOAuthClient(const std::string& value) = 0;
  virtual void SetUAAOAuthClientSecret(const std::string& value) = 0;
  virtual void SetUAAToken(const std::string& value) = 0;
  virtual void SetUAARefreshToken(const std::string& value) = 0;
  virtual void SetOrganizationFields(const core_config::OrganizationFields& value) = 0;
  virtual void SetSpaceFields(const core_config::SpaceFields& value) = 0;
  virtual void SetSSLDisabled(bool value) = 0;
  virtual void SetAsyncTimeout(std::uint64_t value) = 0;

  virtual void SetConsoleEndpoint(const std::string& value) = 0;
  virtual void SetRegion(const core_config::Region& value) = 0;
  virtual void SetIAMToken(const std::string& value) = 0;
  virtual void SetIAMRefreshToken(const std::string& value) = 0;
  virtual void SetIAMID(const std::string& value) = 0;
  virtual void SetAccount(const core_config::Account& value) = 0;
  virtual void SetResourceGroup(const core_config::ResourceGroup& value) = 0;
  /// Appends `value` to the host's plug-in repositories.
  virtual void SetPluginRepo(const core_config::PluginRepo& value) = 0;
  /// Removes the host's repositories named `name` ignoring case.
  virtual void UnsetPluginRepo(const std::string& name) = 0;
  virtual void SetHTTPTimeout(int value) = 0;
  virtual void SetCheckCLIVersionDisabled(bool value) = 0;
  virtual void SetUsageStatsDisabled(bool value) = 0;
  virtual void SetCLIInfoEndpoint(const std::string& value) = 0;

  /// Stores the tokens of one renewal: "IAMToken" and "IAMRefreshToken" in the host file,
  /// then "AccessToken" and "RefreshToken" in the Cloud Foundry file. Each file is read
  /// again and replaced in one step with only those members changed, so that it never
  /// holds tokens of two renewals and keeps what the host wrote since it was loaded.
  virtual void SetRenewedTokens(const std::string& iam, const std::string& iam_refresh,
                                const std::string& uaa, const std::string& uaa_refresh) = 0;

  /// Sets "Locale" in both files.
  virtual void SetLocale(const std::string& value) = 0;
  /// Sets "Trace" in both files.
  virtual void SetTrace(const std::string& value) = 0;
  /// Sets "ColorEnabled" in both files.
  virtual void SetColorEnabled(const std::string& value) = 0;
};

/// The host configuration at its standard locations (`ConfigFilePath`,
/// `CFConfigFilePath`); nothing is read until the first question.
std::shared_ptr<ReadWriter> NewCoreConfig(ErrorHandler handler);

/// The host configuration over the given Cloud Foundry file and host file.
std::shared_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cf_config_path,
                                                  const std::string& cv_config_path,
                                                  ErrorHandler handler);

}  // namespace tq::sdk::configuration::core_config
