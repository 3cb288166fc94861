// Choosing and validating the service endpoint: the new-login check, the manual `init`
// state and the validation that `init`, the automatic initialisation and `api` share.
#pragma once

#include <string>

#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

/// Whether the host's API endpoint differs from the one stored at the last successful
/// validation ("api-cv-endpoint").
bool IsNewLogin(const sdk::plugin::PluginContext& context);

/// Whether the endpoint was fixed by `init` ("api-manual-init" reads as true).
bool IsInit(const sdk::plugin::PluginContext& context);

/// Whether the host's API endpoint is not on the staging platform.
bool isProd(const sdk::plugin::PluginContext& context);

/// `isProd` and `IsInit`.
bool isProdManualInit(const sdk::plugin::PluginContext& context);

/// Makes `endpoint` the service endpoint once the service answers there. An empty
/// endpoint means the default of the host's platform (staging or production); one not
/// beginning with "http" gets "https://" in front. Without "https" and without
/// `insecure` it fails and stores nothing. Stores the host's endpoint under
/// "api-cv-endpoint" and the service endpoint under "api-tq-endpoint", then imports the
/// service's configuration; when that fails, "api-tq-endpoint" holds its own name and
/// the command fails. Unless `silent`, says which endpoint is used and "OK". Returns
/// true, or does not return.
bool ValidateOstrelEndpoint(sdk::plugin::PluginContext& context, sdk::terminal::UI& ui,
                            std::string endpoint, bool insecure, bool silent);

}  // namespace tq::plugin::commands
