// The two unauthenticated queries the plug-in makes against the service: its regions and
// its configuration (the latter only proves that an endpoint answers like the service).
#pragma once

#include <string>
#include <vector>

#include "model/region.h"
#include "sdk/error.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/rest/transport.h"

namespace tq::plugin::resources {

/// GET <endpoint>/<version>/regions with only "Accept: application/json", over `http` with
/// the resource time-out (`ResourceTransportOptions`). The regions in the order
/// received. A failed answer whose JSON body has a non-empty "errorMessage" fails with exactly that
/// message; any other failure with the REST layer's error (an error answer without a message too).
Expected<std::vector<model::Region>> GetRegions(const sdk::plugin::PluginConfig& config,
                                                sdk::rest::HTTPClient& http);

/// GET <endpoint>/<version>/config like `GetRegions`; the answer is decoded and discarded.
/// No error means the endpoint answered like the service.
MaybeError ImportConfigFromOstrelAPI(const sdk::plugin::PluginConfig& config,
                                     sdk::rest::HTTPClient& http);

/// `ImportConfigFromOstrelAPI` against `endpoint` instead of the stored one, so that an
/// endpoint can be tried before it is stored.
MaybeError ImportConfigFromEndpoint(const std::string& endpoint,
                                    const sdk::plugin::PluginConfig& config,
                                    sdk::rest::HTTPClient& http);

}  // namespace tq::plugin::resources
