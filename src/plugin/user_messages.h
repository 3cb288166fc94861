// The service's messages to its users ("message of the day").
#pragma once

#include <vector>

#include "model/user_message.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/rest/transport.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin {

/// Says the service's current messages, each followed by an empty line: changed ones at
/// once, unchanged ones at most every twelve hours. Silent on every error.
void CheckMessages(sdk::plugin::PluginContext& context, sdk::rest::HTTPClient& http,
                   sdk::terminal::UI& ui);

/// The current messages: the cached ones while the cache is fresh, else asked from the
/// service over `http` and cached for five minutes. Changed messages clear the time they were last
/// shown. Empty on any error.
std::vector<model::UserMessage> getMessages(sdk::plugin::PluginContext& context,
                                            sdk::rest::HTTPClient& http);

}  // namespace tq::plugin
