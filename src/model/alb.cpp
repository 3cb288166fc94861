#include "model/alb.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kALBConfigMembers[] = {
    {"albID", &ALBConfig::alb_id},
    {"clusterID", &ALBConfig::cluster_id},
    {"name", &ALBConfig::name},
    {"albType", &ALBConfig::alb_type},
    {"enable", &ALBConfig::enable},
    {"state", &ALBConfig::state},
    {"createdDate", &ALBConfig::created_date},
    {"numOfInstances", &ALBConfig::num_of_instances},
    {"resize", &ALBConfig::resize},
    {"albip", &ALBConfig::alb_ip},
    {"location", &ALBConfig::location},
};

const Field kClusterALBMembers[] = {
    {"id", &ClusterALB::id},
    {"region", &ClusterALB::region},
    {"dataCenter", &ClusterALB::data_center},
    {"isPaid", &ClusterALB::is_paid},
    {"ingressHostname", &ClusterALB::ingress_hostname},
    {"ingressSecretName", &ClusterALB::ingress_secret_name},
    {"alb", &ClusterALB::albs, kALBConfigFields},
};

}  // namespace

const FieldTable kALBConfigFields{"ALBConfig", kALBConfigMembers};
const FieldTable kClusterALBFields{"ClusterALB", kClusterALBMembers};

Json ToJSON(const ALBConfig& alb) {
  return EncodeFields(kALBConfigFields, &alb);
}

Json ToJSON(const ClusterALB& cluster) {
  return EncodeFields(kClusterALBFields, &cluster);
}

Json ToJSON(const std::vector<ALBConfig>& albs) {
  return EncodeList(albs);
}

MaybeError FromJSON(const Json& json, ALBConfig* out) {
  *out = ALBConfig{};
  return DecodeFields(json, kALBConfigFields, out);
}

MaybeError FromJSON(const Json& json, ClusterALB* out) {
  *out = ClusterALB{};
  return DecodeFields(json, kClusterALBFields, out);
}

MaybeError FromJSON(const Json& json, std::vector<ALBConfig>* out) {
  return DecodeList(json, "list of ALBConfig", out);
}

}  // namespace tq::model
