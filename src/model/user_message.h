// The service's current messages to users: UserMessage.
#pragma once

#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// One message of the service to its users.
struct UserMessage {
  std::string id;       ///< "id"
  std::string message;  ///< "message"
};

/// The records' JSON members.
extern const FieldTable kUserMessageFields;

/// The record as JSON, members in record order; an empty list is null.
Json ToJSON(const UserMessage& message);
Json ToJSON(const std::vector<UserMessage>& messages);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, UserMessage* out);
MaybeError FromJSON(const Json& json, std::vector<UserMessage>* out);

}  // namespace tq::model
