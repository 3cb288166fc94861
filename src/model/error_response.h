// Error bodies of the service: ErrorResponse (its API's error record) and
// ConfigErrorResponse (the error body of the region and configuration queries).
#pragma once

#include <string>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// The service's error record. The service always fills incident ID, code, description and
/// type.
struct ErrorResponse {
  std::string req_id;        ///< "incidentID": incident identifier of the failed request
  std::string id;            ///< "code": error code
  std::string err;           ///< "description"
  std::string recovery_cli;  ///< "recoveryCLI", left out when empty: advice for CLI users
  std::string recovery_ui;   ///< "recoveryUI", left out when empty: advice for console users
  std::string type;          ///< "type": error type
};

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
