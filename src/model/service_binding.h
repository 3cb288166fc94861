// Bindings of cloud service instances to a cluster's namespaces: ServiceBindRequest,
// ServiceBindResponse, ServiceUnbindResponse, BoundService and BoundServices (with their
// order).
#pragma once

#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// The body of a binding request. All four keys are always sent, empty or not.
struct ServiceBindRequest {
  std::string service_instance_name_or_id;  ///< "serviceInstanceGUID"
  std::string namespace_id;                 ///< "namespaceID": the Kubernetes namespace
  std::string service_key_json;             ///< "serviceKeyJSON" (dedicated environments)
  std::string service_key_guid;             ///< "serviceKeyGUID" (dedicated environments)
};

/// The answer to a binding request.
struct ServiceBindResponse {
  std::string service_instance_guid;  ///< "serviceInstanceGUID"
  std::string namespace_id;           ///< "namespaceID"
  std::string secret_name;            ///< "secretName"
  std::string binding;                ///< "binding"
};

/// The answer to a dedicated unbinding request.
struct ServiceUnbindResponse {
  std::string service_key_guid;                ///< "serviceKeyGUID"
  bool service_key_should_be_deleted = false;  ///< "serviceKeyShouldBeDeleted"
};

/// A service bound to a namespace of a cluster.
struct BoundService {
  std::string service_name;      ///< "servicename"
  std::string service_id;        ///< "serviceid"
  std::string service_key_name;  ///< "servicekeyname"
  std::string namespace_name;    ///< "namespace"
};

/// The bound services, as `ListBoundServices` returns them.
using BoundServices = std::vector<BoundService>;

/// The records' JSON members.
extern const FieldTable kServiceBindRequestFields;
extern const FieldTable kServiceBindResponseFields;
extern const FieldTable kServiceUnbindResponseFields;
extern const FieldTable kBoundServiceFields;

/// The record as JSON, members in record order; an empty list is null.
Json ToJSON(const ServiceBindRequest& request);
Json ToJSON(const ServiceBindResponse& response);
Json ToJSON(const ServiceUnbindResponse& response);
Json ToJSON(const BoundService& service);
Json ToJSON(const BoundServices& services);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, ServiceBindRequest* out);
MaybeError FromJSON(const Json& json, ServiceBindResponse* out);
MaybeError FromJSON(const Json& json, ServiceUnbindResponse* out);
MaybeError FromJSON(const Json& json, BoundService* out);
MaybeError FromJSON(const Json& json, BoundServices* out);

/// Sorts bound services by service name, byte-wise ascending.
void SortBoundServices(BoundServices* services);

}  // namespace tq::model
