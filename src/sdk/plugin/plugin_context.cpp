#include "sdk/plugin/plugin_context.h"

#include <cstdlib>

#include "sdk/configuration/config_helpers/config_helpers.h"

namespace tq::sdk::plugin {
namespace {

namespace cc = configuration::core_config;

// Unset and empty variables both give an empty string, so getters with a fallback need only test
// empty(). The null check is needed because a std::string must not be built from a null pointer.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

Error ConfigurationError(const Error& err) {
  Error e = MakeError("configuration error: " + err.message);
  e.kind = ErrorKind::kConfiguration;
  return e;
}

MaybeError renewIAMToken(const cc::Reader& config, const std::string& refresh_token,
                         rest::HTTPClient& http, IAMTokens* out) {
  return authentication::RefreshIAMTokens(config.APIEndpoint(), refresh_token, http, out);
}

MaybeError renewUAAToken(const cc::Reader& config, const std::string& refresh_token,
                         rest::HTTPClient& http, UAATokens* out) {
  return authentication::RefreshUAATokens(config.AuthenticationEndpoint(), refresh_token, http,
                                          out);
}

class pluginContext : public PluginContext {
 public:
  // Calling an empty std::function throws, so a missing renewal is replaced here and the refresh
  // methods call theirs unchecked. `core_config` must not be null, since the getters dereference
  // it without a test.
  pluginContext(std::shared_ptr<cc::ReadWriter> core_config,
                std::shared_ptr<plugin::PluginConfig> plugin_config, std::string plugin_path,
                IAMRenewal iam_renewal, UAARenewal uaa_renewal)
      : coreConfig(std::move(core_config)),
        pluginConfig(std::move(plugin_config)),
        pluginPath(std::move(plugin_path)),
        iamRenewal(iam_renewal ? std::move(iam_renewal) : renewIAMToken),
        uaaRenewal(uaa_renewal ? std::move(uaa_renewal) : renewUAAToken) {}

  std::string APIEndpoint() const override { return coreConfig->APIEndpoint(); }
  std::string APIVersion() const override { return coreConfig->APIVersion(); }
  cc::Account Account() const override { return coreConfig->Account(); }
  std::string AccountID() const override { return coreConfig->Account().GUID; }
  std::string CLIName() const override {
    std::string name = Env("CORVEL_CLI");
    return name.empty() ? "cv" : name;
  }
  std::string CloudName() const override { return coreConfig->CloudName(); }
  std::string CloudType() const override { return coreConfig->CloudType(); }
  // The variable's text is passed on unchecked: with CORVEL_COLOR=false the result is "false"
  // whatever the configuration says.
  std::string ColorEnabled() const override {
    std::string color = Env("CORVEL_COLOR");
    return color.empty() ? coreConfig->ColorEnabled() : color;
  }
  std::string CommandNamespace() const override { return Env("CORVEL_PLUGIN_NAMESPACE"); }
  std::string ConsoleEndpoint() const override { return coreConfig->ConsoleEndpoint(); }
  cc::OrganizationFields CurrentOrg() const override { return coreConfig->OrganizationFields(); }
  cc::SpaceFields CurrentSpace() const override { return coreConfig->SpaceFields(); }
  std::string DopplerEndpoint() const override { return coreConfig->DopplerEndpoint(); }
  int HTTPTimeout() const override { return coreConfig->HTTPTimeout(); }
  bool HasAPIEndpoint() const override { return coreConfig->HasAPIEndpoint(); }
  bool HasOrganization() const override { return coreConfig->HasOrganization(); }
  bool HasSpace() const override { return coreConfig->HasSpace(); }
  std::string IAMRefreshToken() const override { return coreConfig->IAMRefreshToken(); }
  std::string IAMToken() const override { return coreConfig->IAMToken(); }
  std::string IAMTokenEndpoint() const override {
    return authentication::IAMTokenEndpoint(coreConfig->APIEndpoint());
  }
  std::string IMSAccountID() const override { return coreConfig->IMSAccountID(); }
  bool IsLoggedIn() const override { return coreConfig->IsLoggedIn(); }
  bool IsSSLDisabled() const override { return coreConfig->IsSSLDisabled(); }
  std::string Locale() const override { return coreConfig->Locale(); }
  // The return type needs its plugin:: prefix because inside the class the plain name PluginConfig
  // means this method. The reference is valid only while the context or another owner keeps the
  // store alive.
  plugin::PluginConfig& PluginConfig() const override { return *pluginConfig; }
  std::string PluginDirectory() const override { return pluginPath; }

  MaybeError RefreshIAMToken(std::string* token, rest::HTTPClient& http) override {
    IAMTokens renewed;
    if (auto err = iamRenewal(*coreConfig, coreConfig->IAMRefreshToken(), http, &renewed)) {
      token->clear();
      return err;
    }
    if (MaybeError err =
            coreConfig->SetRenewedTokens(renewed.iam_access_token, renewed.iam_refresh_token,
                                         renewed.uaa_access_token, renewed.uaa_refresh_token)) {
      token->clear();
      return ConfigurationError(*err);
    }
    *token = renewed.iam_access_token;
    return std::nullopt;
  }

  MaybeError RefreshUAAToken(std::string* token, rest::HTTPClient& http) override {
    UAATokens renewed;
    if (auto err = uaaRenewal(*coreConfig, coreConfig->UAARefreshToken(), http, &renewed)) {
      token->clear();
      return err;
    }
    if (MaybeError err =
            coreConfig->SetRenewedUAATokens(renewed.access_token, renewed.refresh_token)) {
      token->clear();
      return ConfigurationError(*err);
    }
    *token = renewed.access_token;
    return std::nullopt;
  }

  cc::Region Region() const override { return coreConfig->Region(); }
  cc::ResourceGroup ResourceGroup() const override { return coreConfig->ResourceGroup(); }
  std::string Trace() const override {
    std::string trace = Env("CORVEL_TRACE");
    return trace.empty() ? coreConfig->Trace() : trace;
  }
  std::string UAAEndpoint() const override { return coreConfig->UAAEndpoint(); }
  std::string UAARefreshToken() const override { return coreConfig->UAARefreshToken(); }
  std::string UAAToken() const override { return coreConfig->UAAToken(); }
  std::string UserEmail() const override { return coreConfig->UserEmail(); }
  std::string UserGUID() const override { return coreConfig->UserGUID(); }
  std::string Username() const override { return coreConfig->Username(); }
  bool VersionCheckEnabled() const override { return !coreConfig->CheckCLIVersionDisabled(); }

 private:
  std::shared_ptr<cc::ReadWriter> coreConfig;
  std::shared_ptr<plugin::PluginConfig> pluginConfig;
  std::string pluginPath;
  IAMRenewal iamRenewal;
  UAARenewal uaaRenewal;
};

}  // namespace

std::shared_ptr<PluginContext> CreatePluginContext(const std::string& plugin_directory,
                                                   std::shared_ptr<cc::ReadWriter> core_config,
                                                   IAMRenewal iam_renewal, UAARenewal uaa_renewal) {
  return std::make_shared<pluginContext>(std::move(core_config), NewPluginConfig(plugin_directory),
                                         plugin_directory, std::move(iam_renewal),
                                         std::move(uaa_renewal));
}

Expected<std::shared_ptr<PluginContext>> GetPluginContext(const std::string& plugin_name) {
  auto core_config = cc::NewCoreConfig();
  if (MaybeError err = core_config->Load()) return ConfigurationError(*err);
  return CreatePluginContext(configuration::config_helpers::PluginDir(plugin_name),
                             std::move(core_config));
}

}  // namespace tq::sdk::plugin
