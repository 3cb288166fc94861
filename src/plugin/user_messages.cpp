#include "plugin/user_messages.h"

#include <chrono>
#include <exception>

#include "plugin/date_time.h"
#include "plugin/resources/config.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "plugin/resources/rfc3339.h"
#include "plugin/resources/settings.h"
#include "plugin/update_reminder.h"
#include "sdk/encoding/json.h"
#include "sdk/encoding/json_parse.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin {

namespace {

using Clock = std::chrono::system_clock;

// The messages as a compact JSON array (also when there are none).
Json MessagesJSON(const std::vector<model::UserMessage>& messages) {
  Json array = Json::array();
  for (const model::UserMessage& message : messages) array.push_back(model::ToJSON(message));
  return array;
}

}  // namespace

std::vector<model::UserMessage> getMessages(sdk::plugin::PluginContext& context,
                                            sdk::rest::HTTPClient& http) {
  sdk::plugin::PluginConfig& config = context.PluginConfig();
  std::string cached = resources::GetConfigWithDefault(resources::UserMessagesKey, "", config);
  std::string expires =
      resources::GetConfigWithDefault(resources::UserMessagesExpiresAtKey, "", config);
  if (!cached.empty() && !expires.empty()) {
    auto until = ParseRFC3339(expires);
    if (until && Clock::now() < *until) {
      sdk::trace::Logf("Using cached user messages");
      Json json;
      std::vector<model::UserMessage> messages;
      if (!ParseJSON(cached, &json, "the cached messages") && json.is_array() &&
          !model::FromJSON(json, &messages))
        return messages;
    }
  }

  resources::OstrelEndpoint endpoint = resources::GetOstrelEndpoint(context, http);
  auto fetched = endpoint.GetMessages();
  if (!fetched) return {};
  std::vector<model::UserMessage>& messages = *fetched;

  // The cache only spares a request: an entry that cannot be saved is asked for again by
  // the next command, so its write errors are not the command's failure.
  (void)resources::SetConfig(
      resources::UserMessagesExpiresAtKey,
      resources::FormatRFC3339(Clock::now() +
                               std::chrono::seconds(resources::UserMessagesCacheExpiresPeriod)),
      config);
  std::string encoded;
  try {
    encoded = EncodeJSON(MessagesJSON(messages));
  } catch (const std::exception& e) {
    sdk::trace::Logf("There was a problem marshalling the messages: %s", {e.what()});
    return {};
  }
  // No messages leave the time of the last showing alone: there is nothing to show.
  if (encoded != cached && !messages.empty())
    (void)resources::SetConfig(resources::UserMessagesPrintedAtKey, "", config);
  (void)resources::SetConfig(resources::UserMessagesKey, encoded, config);
  return messages;
}

void CheckMessages(sdk::plugin::PluginContext& context, sdk::rest::HTTPClient& http,
                   sdk::terminal::UI& ui) {
  std::vector<model::UserMessage> messages = getMessages(context, http);
  if (messages.empty()) return;
  if (messagePrintedRecently(context, 2)) return;
  for (const model::UserMessage& message : messages)
    ui.Say("%s\n", {sdk::terminal::CommandColor(message.message)});
}

}  // namespace tq::plugin
