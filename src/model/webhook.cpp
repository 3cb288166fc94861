/*
 * Converts a cluster webhook to and from JSON through one member table shared by both directions.
 */
#include "model/webhook.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

constexpr Field kClusterWebhookMembers[] = {
    {"type", At<&ClusterWebhook::type>},
    {"url", At<&ClusterWebhook::url>},
    {"level", At<&ClusterWebhook::level>},
};

}  // namespace

constexpr FieldTable kClusterWebhookFields{"ClusterWebhook", kClusterWebhookMembers};

Json ToJSON(const ClusterWebhook& webhook) {
  return EncodeFields(kClusterWebhookFields, &webhook);
}

// The reset also clears `cluster_id`, which has no table entry, so a caller must set it after
// decoding.
MaybeError FromJSON(const Json& json, ClusterWebhook* out) {
  *out = ClusterWebhook{};
  return DecodeFields(json, kClusterWebhookFields, out);
}

}  // namespace tq::model
