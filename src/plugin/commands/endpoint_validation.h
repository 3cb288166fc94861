// Choosing and validating the service endpoint: the new-login check, the manual `init`
// state and the validation that `init`, the automatic initialisation and `api` share.
#pragma once

#include <string>

#include "sdk/error.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/rest/transport.h"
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

/// Whether `endpoint` is a URL whose scheme is HTTPS.
bool IsHTTPSURL(const std::string& endpoint);

/// Makes `endpoint` the service endpoint once the service answers there. An empty
/// endpoint means the default of the host's platform (staging or production); one not
/// beginning with "http" gets "https://" in front. Unless its scheme is HTTPS or
/// `insecure` is set it fails and stores nothing. Imports the service's configuration from the
/// endpoint over `http`, then stores the host's endpoint under "api-cv-endpoint" and the service
/// endpoint under "api-tq-endpoint"; a failed write fails the command. When the import
/// fails the command fails (`CouldNotAccessEndpoint`), and "api-tq-endpoint" holds its
/// own name, except when `retained` (the endpoint `init` stored, checked again, or the
/// production endpoint `region-set` returns to) or when the HTTP library could not be
/// loaded: then the stored endpoint stays, to be tried again. Unless `silent`, says which
/// endpoint is used and "OK". Returns true, or does not return.
bool ValidateOstrelEndpoint(sdk::plugin::PluginContext& context, sdk::rest::HTTPClient& http,
                            sdk::terminal::UI& ui, std::string endpoint, bool insecure, bool silent,
                            bool retained = false);

/// The failure text when the service could not be reached: "The endpoint could not be
/// accessed. Try again later.", and a second line when `err` was a certificate that could
/// not be verified or an HTTP library that could not be loaded.
std::string CouldNotAccessEndpoint(const Error& err);

}  // namespace tq::plugin::commands
