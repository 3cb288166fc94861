#include "model/error_response.h"

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const ErrorResponse& response) {
  Json j = Json::object();
  j["incidentID"] = response.req_id;
  j["code"] = response.id;
  j["description"] = response.err;
  if (!response.recovery_cli.empty()) j["recoveryCLI"] = response.recovery_cli;
  if (!response.recovery_ui.empty()) j["recoveryUI"] = response.recovery_ui;
  j["type"] = response.type;
  return j;
}

Json ToJSON(const ConfigErrorResponse& response) {
  Json j = Json::object();
  j["errorMessage"] = response.error_message;
  j["errorCode"] = response.error_type;
  return j;
}

MaybeError FromJSON(const Json& json, ErrorResponse* out) {
  *out = ErrorResponse{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "ErrorResponse", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "incidentID") {
      err = DecodeString(value, "ErrorResponse.incidentID", &out->req_id);
    } else if (key == "code") {
      err = DecodeString(value, "ErrorResponse.code", &out->id);
    } else if (key == "description") {
      err = DecodeString(value, "ErrorResponse.description", &out->err);
    } else if (key == "recoveryCLI") {
      err = DecodeString(value, "ErrorResponse.recoveryCLI", &out->recovery_cli);
    } else if (key == "recoveryUI") {
      err = DecodeString(value, "ErrorResponse.recoveryUI", &out->recovery_ui);
    } else if (key == "type") {
      err = DecodeString(value, "ErrorResponse.type", &out->type);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, ConfigErrorResponse* out) {
  *out = ConfigErrorResponse{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "ConfigErrorResponse", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "errorMessage") {
      err = DecodeString(value, "ConfigErrorResponse.errorMessage", &out->error_message);
    } else if (key == "errorCode") {
      err = DecodeInt(value, "ConfigErrorResponse.errorCode", &out->error_type);
    }
    if (err) return err;
  }
  return std::nullopt;
}

}  // namespace tq::model
