#include "model/error_response.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kErrorResponseMembers[] = {
    {"incidentID", &ErrorResponse::req_id},
    {"code", &ErrorResponse::id},
    {"description", &ErrorResponse::err},
    {"recoveryCLI", &ErrorResponse::recovery_cli, Empty::kOmit},
    {"recoveryUI", &ErrorResponse::recovery_ui, Empty::kOmit},
    {"type", &ErrorResponse::type},
};

const Field kConfigErrorResponseMembers[] = {
    {"errorMessage", &ConfigErrorResponse::error_message},
    {"errorCode", &ConfigErrorResponse::error_type},
};

}  // namespace

const FieldTable kErrorResponseFields{"ErrorResponse", kErrorResponseMembers};
const FieldTable kConfigErrorResponseFields{"ConfigErrorResponse", kConfigErrorResponseMembers};

Json ToJSON(const ErrorResponse& response) {
  return EncodeFields(kErrorResponseFields, &response);
}

Json ToJSON(const ConfigErrorResponse& response) {
  return EncodeFields(kConfigErrorResponseFields, &response);
}

MaybeError FromJSON(const Json& json, ErrorResponse* out) {
  *out = ErrorResponse{};
  return DecodeFields(json, kErrorResponseFields, out);
}

MaybeError FromJSON(const Json& json, ConfigErrorResponse* out) {
  *out = ConfigErrorResponse{};
  return DecodeFields(json, kConfigErrorResponseFields, out);
}

}  // namespace tq::model
