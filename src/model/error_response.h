// Error bodies of the service: ErrorResponse (its API's error record) and
// ConfigErrorResponse (the error body of the region and configuration queries).
#pragma once

#include <string>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// The service's error record, decoded once and carried in the `Error` to the failure
/// output: "incidentID", "code", "description", "recoveryCLI" and "recoveryUI" (both left
/// out when empty) and "type". The service always fills incident ID, code, description and
/// type.
using ErrorResponse = ServiceErrorRecord;

/// The error body of the region and configuration queries.
struct ConfigErrorResponse {
  std::string error_message;  ///< "errorMessage"
  int error_type = 0;         ///< "errorCode"
};

/// The records' JSON members.
extern const FieldTable kErrorResponseFields;
extern const FieldTable kConfigErrorResponseFields;

/// The record as JSON, members in record order.
Json ToJSON(const ErrorResponse& response);
Json ToJSON(const ConfigErrorResponse& response);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, ErrorResponse* out);
MaybeError FromJSON(const Json& json, ConfigErrorResponse* out);

}  // namespace tq::model
