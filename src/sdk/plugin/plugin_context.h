#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sdk/authentication/iam_auth_repository.h"
#include "sdk/authentication/uaa_repository.h"
#include "sdk/configuration/core_config/core_config.h"
#include "sdk/error.h"
#include "sdk/plugin/plugin_config.h"

namespace tq::sdk::plugin {

/// The host session as every command sees it. Every read goes to the host configuration
/// at the moment of the call; nothing is cached.
class PluginContext {
 public:
  virtual ~PluginContext() = default;

  /// The host platform's API endpoint.
  virtual std::string APIEndpoint() const = 0;
  /// The host platform's API version.
  virtual std::string APIVersion() const = 0;
  virtual configuration::core_config::Account Account() const = 0;
  /// The GUID of `Account`.
  virtual std::string AccountID() const = 0;
  /// "CORVEL_CLI" when set and not empty, else "cv".
  virtual std::string CLIName() const = 0;
  /// The cloud name of the current region.
  virtual std::string CloudName() const = 0;
  /// The current region's type.
  virtual std::string CloudType() const = 0;
  /// "CORVEL_COLOR" when not empty, else the host's colour setting.
  virtual std::string ColorEnabled() const = 0;
  /// "CORVEL_PLUGIN_NAMESPACE" (empty when unset).
  virtual std::string CommandNamespace() const = 0;
  /// The host's web console URL.
  virtual std::string ConsoleEndpoint() const = 0;
  virtual configuration::core_config::OrganizationFields CurrentOrg() const = 0;
  virtual configuration::core_config::SpaceFields CurrentSpace() const = 0;
  virtual std::string DopplerEndpoint() const = 0;
  /// The host's HTTP time-out.
  virtual int HTTPTimeout() const = 0;
  /// Whether the host has an API endpoint and version.
  virtual bool HasAPIEndpoint() const = 0;
  /// Whether an organisation is targeted.
  virtual bool HasOrganization() const = 0;
  /// Whether a space is targeted.
  virtual bool HasSpace() const = 0;
  virtual std::string IAMRefreshToken() const = 0;
  /// The IAM access token with its type ("Bearer ...").
  virtual std::string IAMToken() const = 0;
  /// The IAM token service URL derived from `APIEndpoint`.
  virtual std::string IAMTokenEndpoint() const = 0;
  /// The infrastructure account identifier from the IAM token.
  virtual std::string IMSAccountID() const = 0;
  /// Whether a UAA access token is stored.
  virtual bool IsLoggedIn() const = 0;
  /// Whether the host skips certificate validation.
  virtual bool IsSSLDisabled() const = 0;
  /// The host's language choice.
  virtual std::string Locale() const = 0;
  virtual plugin::PluginConfig& PluginConfig() const = 0;
  virtual std::string PluginDirectory() const = 0;
  /// Renews the login at the IAM token service with the stored IAM refresh token, over
  /// `http`. On success stores the new IAM access, IAM refresh, UAA access and UAA refresh
  /// tokens in that order and sets `token` to the IAM access token; on error stores nothing.
  virtual MaybeError RefreshIAMToken(std::string* token, rest::HTTPClient& http) = 0;
  /// Renews the UAA login with the stored UAA refresh token, over `http`. On success stores
  /// the new UAA access and refresh tokens and sets `token` to the access token; on error
  /// stores nothing.
  virtual MaybeError RefreshUAAToken(std::string* token, rest::HTTPClient& http) = 0;
  virtual configuration::core_config::Region Region() const = 0;
  virtual configuration::core_config::ResourceGroup ResourceGroup() const = 0;
  /// "CORVEL_TRACE" when not empty, else the host's trace setting.
  virtual std::string Trace() const = 0;
  virtual std::string UAAEndpoint() const = 0;
  virtual std::string UAARefreshToken() const = 0;
  /// The UAA access token with its type.
  virtual std::string UAAToken() const = 0;
  /// The "email" claim of the UAA token.
  virtual std::string UserEmail() const = 0;
  /// The "user_id" claim of the UAA token.
  virtual std::string UserGUID() const = 0;
  /// The "user_name" claim of the UAA token.
  virtual std::string Username() const = 0;
  /// The negation of the host's "CheckCLIVersionDisabled".
  virtual bool VersionCheckEnabled() const = 0;
};

/// The tokens an IAM renewal returns, each as it is stored (types included).
using IAMTokens = authentication::IAMTokens;
/// The tokens a UAA renewal returns.
using UAATokens = authentication::UAATokens;

/// Exchanges `refresh_token` at the IAM token service of `config`'s platform over `http`.
using IAMRenewal = std::function<MaybeError(const configuration::core_config::Reader& config,
                                            const std::string& refresh_token,
                                            rest::HTTPClient& http, IAMTokens* out)>;
/// Exchanges `refresh_token` at the UAA token service of `config`'s platform over `http`.
using UAARenewal = std::function<MaybeError(const configuration::core_config::Reader& config,
                                            const std::string& refresh_token,
                                            rest::HTTPClient& http, UAATokens* out)>;

/// A context over `core_config` whose settings store is "config.json" in
/// `plugin_directory`. Nothing is read here. Empty renewal functions mean the token
/// service client.
std::shared_ptr<PluginContext> CreatePluginContext(
    const std::string& plugin_directory,
    std::shared_ptr<configuration::core_config::ReadWriter> core_config,
    IAMRenewal iam_renewal = {}, UAARenewal uaa_renewal = {});

/// The context of the plug-in registered as `plugin_name`: its directory `PluginDir`, the
/// host configuration at its standard locations, both files read here. A file that cannot
/// be read is the error "configuration error: " and its text, of the kind
/// `ErrorKind::kConfiguration`, as is a failure to store renewed tokens.
Expected<std::shared_ptr<PluginContext>> GetPluginContext(const std::string& plugin_name);

}  // namespace tq::sdk::plugin
