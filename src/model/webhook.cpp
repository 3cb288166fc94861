#include "model/webhook.h"

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const ClusterWebhook& webhook) {
  Json j = Json::object();
  j["type"] = webhook.type;
  j["url"] = webhook.url;
  j["level"] = webhook.level;
  return j;
}

MaybeError FromJSON(const Json& json, ClusterWebhook* out) {
  *out = ClusterWebhook{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "ClusterWebhook", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "type") {
      err = DecodeString(value, "ClusterWebhook.type", &out->type);
    } else if (key == "url") {
      err = DecodeString(value, "ClusterWebhook.url", &out->url);
    } else if (key == "level") {
      err = DecodeString(value, "ClusterWebhook.level", &out->level);
    }
    if (err) return err;
  }
  return std::nullopt;
}

}  // namespace tq::model
