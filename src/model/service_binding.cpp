#include "model/service_binding.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const ServiceBindRequest& request) {
  Json j = Json::object();
  j["serviceInstanceGUID"] = request.service_instance_name_or_id;
  j["namespaceID"] = request.namespace_id;
  j["serviceKeyJSON"] = request.service_key_json;
  j["serviceKeyGUID"] = request.service_key_guid;
  return j;
}

Json ToJSON(const ServiceBindResponse& response) {
  Json j = Json::object();
  j["serviceInstanceGUID"] = response.service_instance_guid;
  j["namespaceID"] = response.namespace_id;
  j["secretName"] = response.secret_name;
  j["binding"] = response.binding;
  return j;
}

Json ToJSON(const ServiceUnbindResponse& response) {
  Json j = Json::object();
  j["serviceKeyGUID"] = response.service_key_guid;
  j["serviceKeyShouldBeDeleted"] = response.service_key_should_be_deleted;
  return j;
}

Json ToJSON(const BoundService& service) {
  Json j = Json::object();
  j["servicename"] = service.service_name;
  j["serviceid"] = service.service_id;
  j["servicekeyname"] = service.service_key_name;
  j["namespace"] = service.namespace_name;
  return j;
}

Json ToJSON(const BoundServices& services) {
  return EncodeList(services);
}

MaybeError FromJSON(const Json& json, ServiceBindRequest* out) {
  *out = ServiceBindRequest{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "ServiceBindRequest", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "serviceInstanceGUID") {
      err = DecodeString(value, "ServiceBindRequest.serviceInstanceGUID",
                         &out->service_instance_name_or_id);
    } else if (key == "namespaceID") {
      err = DecodeString(value, "ServiceBindRequest.namespaceID", &out->namespace_id);
    } else if (key == "serviceKeyJSON") {
      err = DecodeString(value, "ServiceBindRequest.serviceKeyJSON", &out->service_key_json);
    } else if (key == "serviceKeyGUID") {
      err = DecodeString(value, "ServiceBindRequest.serviceKeyGUID", &out->service_key_guid);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, ServiceBindResponse* out) {
  *out = ServiceBindResponse{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "ServiceBindResponse", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "serviceInstanceGUID") {
      err = DecodeString(value, "ServiceBindResponse.serviceInstanceGUID",
                         &out->service_instance_guid);
    } else if (key == "namespaceID") {
      err = DecodeString(value, "ServiceBindResponse.namespaceID", &out->namespace_id);
    } else if (key == "secretName") {
      err = DecodeString(value, "ServiceBindResponse.secretName", &out->secret_name);
    } else if (key == "binding") {
      err = DecodeString(value, "ServiceBindResponse.binding", &out->binding);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, ServiceUnbindResponse* out) {
  *out = ServiceUnbindResponse{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "ServiceUnbindResponse", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "serviceKeyGUID") {
      err = DecodeString(value, "ServiceUnbindResponse.serviceKeyGUID", &out->service_key_guid);
    } else if (key == "serviceKeyShouldBeDeleted") {
      err = DecodeBool(value, "ServiceUnbindResponse.serviceKeyShouldBeDeleted",
                       &out->service_key_should_be_deleted);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, BoundService* out) {
  *out = BoundService{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "BoundService", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "servicename") {
      err = DecodeString(value, "BoundService.servicename", &out->service_name);
    } else if (key == "serviceid") {
      err = DecodeString(value, "BoundService.serviceid", &out->service_id);
    } else if (key == "servicekeyname") {
      err = DecodeString(value, "BoundService.servicekeyname", &out->service_key_name);
    } else if (key == "namespace") {
      err = DecodeString(value, "BoundService.namespace", &out->namespace_name);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, BoundServices* out) {
  return DecodeList(json, "", "list of BoundService", out);
}

void SortBoundServices(BoundServices* services) {
  std::sort(services->begin(), services->end(), [](const BoundService& a, const BoundService& b) {
    return a.service_name < b.service_name;
  });
}

}  // namespace tq::model
