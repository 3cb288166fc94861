/*
 * Maps ALB records to and from JSON by table: each row ties a JSON key to a struct member, and the
 * single-record overloads hand the table and the record's address to the shared EncodeFields and
 * DecodeFields. Their decoders reset the record first, because DecodeFields writes just the
 * members whose keys are present.
 */
#include "model/alb.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

constexpr Field kALBConfigMembers[] = {
    {"albID", At<&ALBConfig::alb_id>},
    {"clusterID", At<&ALBConfig::cluster_id>},
    {"name", At<&ALBConfig::name>},
    {"albType", At<&ALBConfig::alb_type>},
    {"enable", At<&ALBConfig::enable>},
    {"state", At<&ALBConfig::state>},
    {"createdDate", At<&ALBConfig::created_date>},
    {"numOfInstances", At<&ALBConfig::num_of_instances>},
    {"resize", At<&ALBConfig::resize>},
    {"albip", At<&ALBConfig::alb_ip>},
    {"location", At<&ALBConfig::location>},
};

// The "alb" row refers to kALBConfigFields ahead of its definition; the header declares it, and
// the row needs no more than its address.
constexpr Field kClusterALBMembers[] = {
    {"id", At<&ClusterALB::id>},
    {"region", At<&ClusterALB::region>},
    {"dataCenter", At<&ClusterALB::data_center>},
    {"isPaid", At<&ClusterALB::is_paid>},
    {"ingressHostname", At<&ClusterALB::ingress_hostname>},
    {"ingressSecretName", At<&ClusterALB::ingress_secret_name>},
    {"alb", At<&ClusterALB::albs>, kALBConfigFields},
};

}  // namespace

// The name is the first half of a field in error texts, such as "ALBConfig.enable".
constexpr FieldTable kALBConfigFields{"ALBConfig", kALBConfigMembers};
constexpr FieldTable kClusterALBFields{"ClusterALB", kClusterALBMembers};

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
