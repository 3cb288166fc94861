// The plug-in's own settings as the service client reads them: environment overrides,
// the API base URL, the region and the resource time-out.
#pragma once

#include <string>

#include "sdk/encoding/json.h"
#include "sdk/error.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"

namespace tq::plugin::resources {

/// The setting `key`: the environment variable named exactly `key` when it is set and not
/// empty; else the stored value as plain text (a text as is, a flag "true" or "false", a
/// number in decimal); else `def`. A stored null, list or object counts as absent.
std::string GetConfigWithDefault(const std::string& key, const std::string& def,
                                 const sdk::plugin::PluginConfig& config);

/// Stores `value` under `key` and sets the environment variable named `key` to the value's
/// plain text, so later reads in this process see it. The environment is set even when
/// the store fails; the store's error is the result.
MaybeError SetConfig(const std::string& key, const Json& value, sdk::plugin::PluginConfig& config);

/// The service endpoint ("api-tq-endpoint", default `ProdOstrelEndpoint`) as stored.
std::string GetOstrelEndpointURL(const sdk::plugin::PluginConfig& config);

/// The API version ("api-version", default "v1").
std::string GetAPIVersion(const sdk::plugin::PluginConfig& config);

/// The endpoint, "/" and the API version; a trailing "/" of the endpoint stays.
std::string GetOstrelAPIBaseURL(const sdk::plugin::PluginConfig& config);

/// "CORVEL_TQ_TIMEOUT" as a decimal whole number of seconds, read afresh on every call; 30
/// when unset, empty or not a whole number. Zero and negative values are returned as they
/// are.
int GetResourceTimeout();

/// "CORVEL_TQ_RETRIES": how many more attempts a transiently failed exchange gets, read
/// afresh on every call; 2 when unset, empty, negative or not a whole number; 0 turns
/// retries off.
int GetRetries();

/// "CORVEL_TQ_WAIT_TIMEOUT": how many seconds `--wait` waits at most, read afresh on every
/// call; 3600 when unset, empty, negative or not a whole number.
int GetWaitTimeout();

/// The region sent to the service: the setting "region", by default the host's current
/// region name.
std::string getRegion(const sdk::plugin::PluginContext& context);

}  // namespace tq::plugin::resources
