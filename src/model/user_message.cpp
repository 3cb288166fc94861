/*
 * Converts UserMessage records to and from JSON; one member table serves both directions, so a key
 * added or renamed there changes encoding and decoding together.
 */
#include "model/user_message.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

constexpr Field kUserMessageMembers[] = {
    {"id", At<&UserMessage::id>},
    {"message", At<&UserMessage::message>},
};

}  // namespace

constexpr FieldTable kUserMessageFields{"UserMessage", kUserMessageMembers};

Json ToJSON(const UserMessage& message) {
  return EncodeFields(kUserMessageFields, &message);
}

// The reset drops whatever `out` held before, so no old text can survive a decode.
MaybeError FromJSON(const Json& json, UserMessage* out) {
  *out = UserMessage{};
  return DecodeFields(json, kUserMessageFields, out);
}

Json ToJSON(const std::vector<UserMessage>& messages) {
  return EncodeList(messages);
}

MaybeError FromJSON(const Json& json, std::vector<UserMessage>* out) {
  return DecodeList(json, "list of UserMessage", out);
}

}  // namespace tq::model
