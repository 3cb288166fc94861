#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"

namespace tq::test {

/// A `PluginConfig` held in memory. Set `save_error` to make every `Set` and `Erase` fail
/// with that text after changing the map, as a failed file save does.
class FakePluginConfig : public sdk::plugin::PluginConfig {
 public:
  MaybeError Load() override;
  MaybeError Erase(const std::string& key) override;
  std::optional<Json> Get(const std::string& key) const override;
  MaybeError Set(const std::string& key, const Json& value) override;

  std::map<std::string, Json> data;
  std::string save_error;
  /// When not empty, `Load` fails with this text.
  std::string load_error;
};

/// A `PluginContext` whose every answer is a public field. The settings store is an
/// in-memory `FakePluginConfig` unless `config` is replaced (for example with
/// `sdk::plugin::NewPluginConfig(dir)`). `RefreshIAMToken` counts its calls and runs
/// `refresh_iam`; on success the new token is stored in `iam_token`, as the real context
/// writes it to the host configuration. Without `refresh_iam` the refresh fails.
class FakeContext : public sdk::plugin::PluginContext {
 public:
  FakeContext();

  std::string APIEndpoint() const override { return api_endpoint; }
  std::string APIVersion() const override { return api_version; }
  sdk::configuration::core_config::Account Account() const override { return account; }
  std::string AccountID() const override { return account.GUID; }
  std::string CLIName() const override { return cli_name; }
  std::string CloudName() const override { return cloud_name; }
  std::string CloudType() const override { return cloud_type; }
  std::string ColorEnabled() const override { return color_enabled; }
  std::string CommandNamespace() const override { return command_namespace; }
  std::string ConsoleEndpoint() const override { return console_endpoint; }
  sdk::configuration::core_config::OrganizationFields CurrentOrg() const override {
    return current_org;
  }
  sdk::configuration::core_config::SpaceFields CurrentSpace() const override {
    return current_space;
  }
  std::string DopplerEndpoint() const override { return doppler_endpoint; }
  int HTTPTimeout() const override { return http_timeout; }
  bool HasAPIEndpoint() const override { return !api_endpoint.empty(); }
  bool HasOrganization() const override { return !current_org.GUID.empty(); }
  bool HasSpace() const override { return !current_space.GUID.empty(); }
  std::string IAMRefreshToken() const override { return iam_refresh_token; }
  std::string IAMToken() const override { return iam_token; }
  std::string IAMTokenEndpoint() const override { return iam_token_endpoint; }
  std::string IMSAccountID() const override { return ims_account_id; }
  bool IsLoggedIn() const override { return is_logged_in; }
  bool IsSSLDisabled() const override { return is_ssl_disabled; }
  std::string Locale() const override { return locale; }
  sdk::plugin::PluginConfig& PluginConfig() const override { return *config; }
  std::string PluginDirectory() const override { return plugin_directory; }
  MaybeError RefreshIAMToken(std::string* token, sdk::rest::HTTPClient& http) override;
  MaybeError RefreshUAAToken(std::string* token, sdk::rest::HTTPClient& http) override;
  sdk::configuration::core_config::Region Region() const override { return region; }
  sdk::configuration::core_config::ResourceGroup ResourceGroup() const override {
    return resource_group;
  }
  std::string Trace() const override { return trace; }
  std::string UAAEndpoint() const override { return uaa_endpoint; }
  std::string UAARefreshToken() const override { return uaa_refresh_token; }
  std::string UAAToken() const override { return uaa_token; }
  std::string UserEmail() const override { return user_email; }
  std::string UserGUID() const override { return user_guid; }
  std::string Username() const override { return username; }
  bool VersionCheckEnabled() const override { return version_check_enabled; }

  /// The in-memory store, when `config` is still the one made by the constructor.
  FakePluginConfig* fake_config() const { return dynamic_cast<FakePluginConfig*>(config.get()); }

  std::string api_endpoint;
  std::string api_version;
  sdk::configuration::core_config::Account account;
  std::string cli_name = "cv";
  std::string cloud_name;
  std::string cloud_type;
  std::string color_enabled;
  std::string command_namespace;
  std::string console_endpoint;
  sdk::configuration::core_config::OrganizationFields current_org;
  sdk::configuration::core_config::SpaceFields current_space;
  std::string doppler_endpoint;
  int http_timeout = 0;
  std::string iam_refresh_token;
  std::string iam_token;
  std::string iam_token_endpoint;
  std::string ims_account_id;
  bool is_logged_in = true;
  bool is_ssl_disabled = false;
  std::string locale;
  std::shared_ptr<sdk::plugin::PluginConfig> config;
  std::string plugin_directory;
  sdk::configuration::core_config::Region region;
  sdk::configuration::core_config::ResourceGroup resource_group;
  std::string trace;
  std::string uaa_endpoint;
  std::string uaa_refresh_token;
  std::string uaa_token;
  std::string user_email;
  std::string user_guid;
  std::string username;
  bool version_check_enabled = true;

  /// Runs for `RefreshIAMToken`; sets the new IAM token (with its type) or fails.
  std::function<MaybeError(std::string* token)> refresh_iam;
  /// Runs for `RefreshUAAToken`; sets the new UAA token or fails.
  std::function<MaybeError(std::string* token)> refresh_uaa;
  int refresh_iam_calls = 0;
  int refresh_uaa_calls = 0;
  /// The client the last refresh was asked to send through.
  sdk::rest::HTTPClient* refresh_http = nullptr;
};

/// A signed-looking JWT (header {"alg":"HS256","typ":"JWT"}, a fixed fake signature) with
/// `claims` as its payload, without a type prefix.
std::string MakeJWT(const Json& claims);

}  // namespace tq::test
