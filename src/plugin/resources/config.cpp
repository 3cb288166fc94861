#include "plugin/resources/config.h"

#include <stdlib.h>

#include <cerrno>
#include <climits>

#include "plugin/resources/settings.h"
#include "sdk/set_env.h"

namespace tq::plugin::resources {

namespace {

std::string ReadProdOstrelEndpoint() {
  const char* env = ::getenv(ProdOstrelEndpointEnv);
  return env != nullptr && *env != '\0' ? env : BuiltInProdOstrelEndpoint;
}

// The text a value is given in the environment.
std::string ConfigText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_integer()) return value.dump();
  if (value.is_number()) return FormatJSONNumber(value.get<double>());
  if (value.is_null()) return "";
  return EncodeJSON(value);
}

}  // namespace

// Read once during static initialisation; changing the variable later in the process has no effect
// on it.
const std::string ProdOstrelEndpoint = ReadProdOstrelEndpoint();

std::string GetConfigWithDefault(const std::string& key, const std::string& def,
                                 const sdk::plugin::PluginConfig& config) {
  const char* env = ::getenv(key.c_str());
  if (env != nullptr && *env != '\0') return env;
  std::string value;
  if (config.GetStringWithDefault(key, def, &value)) return def;  // a list or an object
  return value;
}

MaybeError SetConfig(const std::string& key, const Json& value, sdk::plugin::PluginConfig& config) {
  MaybeError err = config.Set(key, value);
  // A null value becomes empty text, which `GetConfigWithDefault` treats as unset.
  SetEnv(key, ConfigText(value));
  return err;
}

std::string GetOstrelEndpointURL(const sdk::plugin::PluginConfig& config) {
  return GetConfigWithDefault(OstrelEndpointKey, ProdOstrelEndpoint, config);
}

std::string GetAPIVersion(const sdk::plugin::PluginConfig& config) {
  return GetConfigWithDefault(APIVersionKey, DefaultAPIVersion, config);
}

std::string GetOstrelAPIBaseURL(const sdk::plugin::PluginConfig& config) {
  return GetOstrelEndpointURL(config) + "/" + GetAPIVersion(config);
}

namespace {

// `name` as a decimal whole number with an optional sign and nothing else; `def` when it
// is unset, empty or anything else.
int WholeNumberFromEnvironment(const char* name, int def) {
  const char* env = ::getenv(name);
  if (env == nullptr || *env == '\0') return def;
  const char* digits = (*env == '+' || *env == '-') ? env + 1 : env;
  if (*digits == '\0') return def;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return def;
  }
  errno = 0;
  long long value = ::strtoll(env, nullptr, 10);
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return def;
  return static_cast<int>(value);
}

}  // namespace

int GetResourceTimeout() {
  return WholeNumberFromEnvironment(ResourceTimeoutEnv, DefaultResourceTimeout);
}

int GetRetries() {
  int retries = WholeNumberFromEnvironment(RetriesEnv, DefaultRetries);
  return retries < 0 ? DefaultRetries : retries;
}

int GetWaitTimeout() {
  int seconds = WholeNumberFromEnvironment(WaitTimeoutEnv, DefaultWaitTimeout);
  return seconds < 0 ? DefaultWaitTimeout : seconds;
}

std::string getRegion(const sdk::plugin::PluginContext& context) {
  return GetConfigWithDefault(RegionKey, context.Region().Name, context.PluginConfig());
}

}  // namespace tq::plugin::resources
