#include "model/user_message.h"

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const UserMessage& message) {
  Json j = Json::object();
  j["id"] = message.id;
  j["message"] = message.message;
  return j;
}

Json ToJSON(const std::vector<UserMessage>& messages) {
  return EncodeList(messages);
}

MaybeError FromJSON(const Json& json, UserMessage* out) {
  *out = UserMessage{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "UserMessage", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "id") {
      err = DecodeString(value, "UserMessage.id", &out->id);
    } else if (key == "message") {
      err = DecodeString(value, "UserMessage.message", &out->message);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, std::vector<UserMessage>* out) {
  return DecodeList(json, "", "list of UserMessage", out);
}

}  // namespace tq::model
