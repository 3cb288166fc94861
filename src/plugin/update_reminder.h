// The reminder that a newer plug-in build is published in the plug-in repository.
#pragma once

#include <string>

#include "sdk/error.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/plugin/plugin_metadata.h"
#include "sdk/rest/transport.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin {

/// The environment variable with the base URL of a plug-in repository that replaces both
/// the production and the staging repository (the listing path is appended).
inline constexpr char PluginRepositoryURLEnv[] = "TQ_PLUGIN_REPOSITORY_URL";

/// Says, at most once every six hours, that a newer build than the running one is
/// published, with the update command. Silent on every error.
void CheckPluginVersion(sdk::plugin::PluginContext& context, sdk::rest::HTTPClient& http,
                        sdk::terminal::UI& ui);

/// 1 when the host's API endpoint is on the staging platform, else 0.
int getEnvironment(const sdk::plugin::PluginContext& context);

/// The plug-in's listing URL in the repository of `environment`.
std::string PluginListURL(int environment);

/// The latest published version for `environment`: the cached one while it is younger
/// than the check period, else the last entry of the repository's listing (then cached,
/// and the reminder re-armed), asked over `http` with a limit of 3 seconds for the whole
/// exchange. 0.0.0 on any failure.
sdk::plugin::VersionType getLatestPluginVersion(sdk::plugin::PluginContext& context,
                                                sdk::rest::HTTPClient& http, int environment);

/// Reads "major.minor.build": exactly three parts, each a decimal integer or else 0.
MaybeError getVersion(const std::string& text, sdk::plugin::VersionType* out);

/// Whether the thing of `kind` (0 the production reminder, 1 the staging reminder, 2 the
/// user messages) was shown within its period; when not, records now as the time of
/// showing.
bool messagePrintedRecently(sdk::plugin::PluginContext& context, int kind);

}  // namespace tq::plugin
