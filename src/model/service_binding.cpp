#include "model/service_binding.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kServiceBindRequestMembers[] = {
    {"serviceInstanceGUID", &ServiceBindRequest::service_instance_name_or_id},
    {"namespaceID", &ServiceBindRequest::namespace_id},
    {"serviceKeyJSON", &ServiceBindRequest::service_key_json},
    {"serviceKeyGUID", &ServiceBindRequest::service_key_guid},
};

const Field kServiceBindResponseMembers[] = {
    {"serviceInstanceGUID", &ServiceBindResponse::service_instance_guid},
    {"namespaceID", &ServiceBindResponse::namespace_id},
    {"secretName", &ServiceBindResponse::secret_name},
    {"binding", &ServiceBindResponse::binding},
};

const Field kServiceUnbindResponseMembers[] = {
    {"serviceKeyGUID", &ServiceUnbindResponse::service_key_guid},
    {"serviceKeyShouldBeDeleted", &ServiceUnbindResponse::service_key_should_be_deleted},
};

const Field kBoundServiceMembers[] = {
    {"servicename", &BoundService::service_name},
    {"serviceid", &BoundService::service_id},
    {"servicekeyname", &BoundService::service_key_name},
    {"namespace", &BoundService::namespace_name},
};

}  // namespace

const FieldTable kServiceBindRequestFields{"ServiceBindRequest", kServiceBindRequestMembers};
const FieldTable kServiceBindResponseFields{"ServiceBindResponse", kServiceBindResponseMembers};
const FieldTable kServiceUnbindResponseFields{"ServiceUnbindResponse",
                                              kServiceUnbindResponseMembers};
const FieldTable kBoundServiceFields{"BoundService", kBoundServiceMembers};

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

void SortBoundServices(BoundServices* services) {
  std::sort(services->begin(), services->end(), [](const BoundService& a, const BoundService& b) {
    return a.service_name < b.service_name;
  });
}

}  // namespace tq::model
