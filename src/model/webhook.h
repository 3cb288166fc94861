// A cluster's notification webhook: ClusterWebhook.
#pragma once

#include <string>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// The body of a webhook registration.
struct ClusterWebhook {
  std::string cluster_id;  ///< not encoded
  std::string type;        ///< "type": the webhook service type
  std::string url;         ///< "url"
  std::string level;       ///< "level": the level to be notified at
};

/// The records' JSON members.
extern const FieldTable kClusterWebhookFields;

/// The record as JSON, members in record order.
Json ToJSON(const ClusterWebhook& webhook);

/// Decodes the record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, ClusterWebhook* out);

}  // namespace tq::model
