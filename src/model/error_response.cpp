#include "model/error_response.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

constexpr Field kErrorResponseMembers[] = {
    {"incidentID", At<&ErrorResponse::incident_id>},
    {"code", At<&ErrorResponse::code>},
    {"description", At<&ErrorResponse::description>},
    {"recoveryCLI", At<&ErrorResponse::recovery_cli>, Empty::kOmit},
    {"recoveryUI", At<&ErrorResponse::recovery_ui>, Empty::kOmit},
    {"type", At<&ErrorResponse::type>},
};

// "errorCode" has to be a whole number in int range; the string "404" is refused.
constexpr Field kConfigErrorResponseMembers[] = {
    {"errorMessage", At<&ConfigErrorResponse::error_message>},
    {"errorCode", At<&ConfigErrorResponse::error_type>},
};

}  // namespace

constexpr FieldTable kErrorResponseFields{"ErrorResponse", kErrorResponseMembers};
constexpr FieldTable kConfigErrorResponseFields{"ConfigErrorResponse", kConfigErrorResponseMembers};

Json ToJSON(const ErrorResponse& response) {
  return EncodeFields(kErrorResponseFields, &response);
}

Json ToJSON(const ConfigErrorResponse& response) {
  return EncodeFields(kConfigErrorResponseFields, &response);
}

// Success does not show that the body was an error record: unknown keys are skipped, and null or
// {} leaves every member empty. A caller that needs to know has to look at the members.
MaybeError FromJSON(const Json& json, ErrorResponse* out) {
  *out = ErrorResponse{};
  return DecodeFields(json, kErrorResponseFields, out);
}

MaybeError FromJSON(const Json& json, ConfigErrorResponse* out) {
  *out = ConfigErrorResponse{};
  return DecodeFields(json, kConfigErrorResponseFields, out);
}

}  // namespace tq::model
