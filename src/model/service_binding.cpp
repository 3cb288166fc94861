/*
 * Converts the records for binding and unbinding services to and from JSON, and sorts bound
 * services by name. A table per record pairs each JSON key with a member, and the encoder and
 * decoder of that record both walk it. Decoders first reset the record, so a key missing from the
 * input leaves the member's initial value and nothing from earlier use. Only bound services have
 * list overloads, which apply the single-record ones to each element.
 */
#include "model/service_binding.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

namespace {

// The "serviceInstanceGUID" key carries whatever the caller put in the name-or-id member, so its
// text may be a name.
constexpr Field kServiceBindRequestMembers[] = {
    {"serviceInstanceGUID", At<&ServiceBindRequest::service_instance_name_or_id>},
    {"namespaceID", At<&ServiceBindRequest::namespace_id>},
    {"serviceKeyJSON", At<&ServiceBindRequest::service_key_json>},
    {"serviceKeyGUID", At<&ServiceBindRequest::service_key_guid>},
};

constexpr Field kServiceBindResponseMembers[] = {
    {"serviceInstanceGUID", At<&ServiceBindResponse::service_instance_guid>},
    {"namespaceID", At<&ServiceBindResponse::namespace_id>},
    {"secretName", At<&ServiceBindResponse::secret_name>},
    {"binding", At<&ServiceBindResponse::binding>},
};

// A missing or null "serviceKeyShouldBeDeleted" decodes to false, so callers cannot tell it from
// an explicit false.
constexpr Field kServiceUnbindResponseMembers[] = {
    {"serviceKeyGUID", At<&ServiceUnbindResponse::service_key_guid>},
    {"serviceKeyShouldBeDeleted", At<&ServiceUnbindResponse::service_key_should_be_deleted>},
};

// These keys are all lower case, unlike the camel-case keys of the tables above.
constexpr Field kBoundServiceMembers[] = {
    {"servicename", At<&BoundService::service_name>},
    {"serviceid", At<&BoundService::service_id>},
    {"servicekeyname", At<&BoundService::service_key_name>},
    {"namespace", At<&BoundService::namespace_name>},
};

}  // namespace

constexpr FieldTable kServiceBindRequestFields{"ServiceBindRequest", kServiceBindRequestMembers};
constexpr FieldTable kServiceBindResponseFields{"ServiceBindResponse", kServiceBindResponseMembers};
constexpr FieldTable kServiceUnbindResponseFields{"ServiceUnbindResponse",
                                                  kServiceUnbindResponseMembers};
constexpr FieldTable kBoundServiceFields{"BoundService", kBoundServiceMembers};

Json ToJSON(const ServiceBindRequest& request) {
  return EncodeFields(kServiceBindRequestFields, &request);
}

Json ToJSON(const ServiceBindResponse& response) {
  return EncodeFields(kServiceBindResponseFields, &response);
}

Json ToJSON(const ServiceUnbindResponse& response) {
  return EncodeFields(kServiceUnbindResponseFields, &response);
}

Json ToJSON(const BoundService& service) {
  return EncodeFields(kBoundServiceFields, &service);
}

MaybeError FromJSON(const Json& json, ServiceBindRequest* out) {
  *out = ServiceBindRequest{};
  return DecodeFields(json, kServiceBindRequestFields, out);
}

MaybeError FromJSON(const Json& json, ServiceBindResponse* out) {
  *out = ServiceBindResponse{};
  return DecodeFields(json, kServiceBindResponseFields, out);
}

MaybeError FromJSON(const Json& json, ServiceUnbindResponse* out) {
  *out = ServiceUnbindResponse{};
  return DecodeFields(json, kServiceUnbindResponseFields, out);
}

MaybeError FromJSON(const Json& json, BoundService* out) {
  *out = BoundService{};
  return DecodeFields(json, kBoundServiceFields, out);
}

Json ToJSON(const BoundServices& services) {
  return EncodeList(services);
}

MaybeError FromJSON(const Json& json, BoundServices* out) {
  return DecodeList(json, "list of BoundService", out);
}

// Services with the same name, for example bound in two namespaces, may end up in either order,
// since std::sort is not stable. Upper-case ASCII letters come before lower-case ones, so "Zeta"
// precedes "alpha".
void SortBoundServices(BoundServices* services) {
  std::sort(services->begin(), services->end(), [](const BoundService& a, const BoundService& b) {
    return a.service_name < b.service_name;
  });
}

}  // namespace tq::model
