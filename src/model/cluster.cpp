#include "model/cluster.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kAddonMembers[] = {
    {"name", &Addon::name},
    {"enabled", &Addon::enabled},
};

const Field kClusterMembers[] = {
    {"id", &Cluster::id},
    {"name", &Cluster::name},
    {"region", &Cluster::region},
    {"dataCenter", &Cluster::data_center},
    {"location", &Cluster::location},
    {"serverURL", &Cluster::server_url},
    {"state", &Cluster::state},
    {"createdDate", &Cluster::created_date},
    {"modifiedDate", &Cluster::modified_date},
    {"workerCount", &Cluster::worker_count},
    {"isPaid", &Cluster::is_paid},
    {"masterKubeVersion", &Cluster::master_version},
    {"targetVersion", &Cluster::target_version},
    {"ingressHostname", &Cluster::ingress_hostname},
    {"ingressSecretName", &Cluster::ingress_secret_name},
    {"logOrg", &Cluster::org_id},
    {"logOrgName", &Cluster::org_name},
    {"logSpace", &Cluster::space_id},
    {"logSpaceName", &Cluster::space_name},
    {"addons", &Cluster::addons, kAddonFields},
    {"vlans", &Cluster::vlans, kVlanConfigFieldFields},
};

}  // namespace

const FieldTable kAddonFields{"Addon", kAddonMembers};
const FieldTable kClusterFields{"Cluster", kClusterMembers};

Json ToJSON(const Addon& addon) {
  return EncodeFields(kAddonFields, &addon);
}

Json ToJSON(const Cluster& cluster) {
  return EncodeFields(kClusterFields, &cluster);
}

Json ToJSON(const Clusters& clusters) {
  return EncodeList(clusters);
}

MaybeError FromJSON(const Json& json, Addon* out) {
  *out = Addon{};
  return DecodeFields(json, kAddonFields, out);
}

MaybeError FromJSON(const Json& json, Cluster* out) {
  *out = Cluster{};
  return DecodeFields(json, kClusterFields, out);
}

MaybeError FromJSON(const Json& json, Clusters* out) {
  return DecodeList(json, "list of Cluster", out);
}

void SortClusters(Clusters* clusters) {
  std::sort(clusters->begin(), clusters->end(),
            [](const Cluster& a, const Cluster& b) { return a.name < b.name; });
}

}  // namespace tq::model
