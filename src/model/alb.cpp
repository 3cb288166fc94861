#include "model/alb.h"

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const ALBConfig& alb) {
  Json j = Json::object();
  j["albID"] = alb.alb_id;
  j["clusterID"] = alb.cluster_id;
  j["name"] = alb.name;
  j["albType"] = alb.alb_type;
  j["enable"] = alb.enable;
  j["state"] = alb.state;
  j["createdDate"] = alb.created_date;
  j["numOfInstances"] = alb.num_of_instances;
  j["resize"] = alb.resize;
  j["albip"] = alb.alb_ip;
  j["location"] = alb.location;
  return j;
}

Json ToJSON(const ClusterALB& cluster) {
  Json j = Json::object();
  j["id"] = cluster.id;
  j["region"] = cluster.region;
  j["dataCenter"] = cluster.data_center;
  j["isPaid"] = cluster.is_paid;
  j["ingressHostname"] = cluster.ingress_hostname;
  j["ingressSecretName"] = cluster.ingress_secret_name;
  j["alb"] = EncodeList(cluster.albs);
  return j;
}

Json ToJSON(const std::vector<ALBConfig>& albs) {
  return EncodeList(albs);
}

MaybeError FromJSON(const Json& json, ALBConfig* out) {
  *out = ALBConfig{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "ALBConfig", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "albID") {
      err = DecodeString(value, "ALBConfig.albID", &out->alb_id);
    } else if (key == "clusterID") {
      err = DecodeString(value, "ALBConfig.clusterID", &out->cluster_id);
    } else if (key == "name") {
      err = DecodeString(value, "ALBConfig.name", &out->name);
    } else if (key == "albType") {
      err = DecodeString(value, "ALBConfig.albType", &out->alb_type);
    } else if (key == "enable") {
      err = DecodeBool(value, "ALBConfig.enable", &out->enable);
    } else if (key == "state") {
      err = DecodeString(value, "ALBConfig.state", &out->state);
    } else if (key == "createdDate") {
      err = DecodeString(value, "ALBConfig.createdDate", &out->created_date);
    } else if (key == "numOfInstances") {
      err = DecodeString(value, "ALBConfig.numOfInstances", &out->num_of_instances);
    } else if (key == "resize") {
      err = DecodeBool(value, "ALBConfig.resize", &out->resize);
    } else if (key == "albip") {
      err = DecodeString(value, "ALBConfig.albip", &out->alb_ip);
    } else if (key == "location") {
      err = DecodeString(value, "ALBConfig.location", &out->location);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, ClusterALB* out) {
  *out = ClusterALB{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "ClusterALB", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "id") {
      err = DecodeString(value, "ClusterALB.id", &out->id);
    } else if (key == "region") {
      err = DecodeString(value, "ClusterALB.region", &out->region);
    } else if (key == "dataCenter") {
      err = DecodeString(value, "ClusterALB.dataCenter", &out->data_center);
    } else if (key == "isPaid") {
      err = DecodeBool(value, "ClusterALB.isPaid", &out->is_paid);
    } else if (key == "ingressHostname") {
      err = DecodeString(value, "ClusterALB.ingressHostname", &out->ingress_hostname);
    } else if (key == "ingressSecretName") {
      err = DecodeString(value, "ClusterALB.ingressSecretName", &out->ingress_secret_name);
    } else if (key == "alb") {
      err = DecodeList(value, "ClusterALB.alb", "list of ALBConfig", &out->albs);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, std::vector<ALBConfig>* out) {
  return DecodeList(json, "", "list of ALBConfig", out);
}

}  // namespace tq::model
