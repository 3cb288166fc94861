#include "model/webhook.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kClusterWebhookMembers[] = {
    {"type", &ClusterWebhook::type},
    {"url", &ClusterWebhook::url},
    {"level", &ClusterWebhook::level},
};

}  // namespace

const FieldTable kClusterWebhookFields{"ClusterWebhook", kClusterWebhookMembers};

Json ToJSON(const ClusterWebhook& webhook) {
  return EncodeFields(kClusterWebhookFields, &webhook);
}

MaybeError FromJSON(const Json& json, ClusterWebhook* out) {
  *out = ClusterWebhook{};
  return DecodeFields(json, kClusterWebhookFields, out);
}

}  // namespace tq::model
