#include "model/cluster.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

namespace {

constexpr Field kAddonMembers[] = {
    {"name", At<&Addon::name>},
    {"enabled", At<&Addon::enabled>},
};

template <typename Record>
constexpr Field kClusterMembers[] = {
    {"id", At<&Record::id>},
    {"name", At<&Record::name>},
    {"region", At<&Record::region>},
    {"dataCenter", At<&Record::data_center>},
    {"location", At<&Record::location>},
    {"serverURL", At<&Record::server_url>},
    {"state", At<&Record::state>},
    {"createdDate", At<&Record::created_date>},
    {"modifiedDate", At<&Record::modified_date>},
    {"workerCount", At<&Record::worker_count>},
    {"isPaid", At<&Record::is_paid>},
    {"masterKubeVersion", At<&Record::master_version>},
    {"targetVersion", At<&Record::target_version>},
    {"ingressHostname", At<&Record::ingress_hostname>},
    {"ingressSecretName", At<&Record::ingress_secret_name>},
    {"logOrg", At<&Record::org_id>},
    {"logOrgName", At<&Record::org_name>},
    {"logSpace", At<&Record::space_id>},
    {"logSpaceName", At<&Record::space_name>},
    {"addons", At<&Record::addons>, kAddonFields},
    {"vlans", At<&Record::vlans>, kVlanConfigFieldFields},
};

}  // namespace

constexpr FieldTable kAddonFields{"Addon", kAddonMembers};
constexpr FieldTable kClusterFields{"Cluster", kClusterMembers<Cluster>};
constexpr FieldTable kClusterViewFields{"Cluster", kClusterMembers<ClusterView>};

Json ToJSON(const Addon& addon) {
  return EncodeFields(kAddonFields, &addon);
}

Json ToJSON(const Cluster& cluster) {
  return EncodeFields(kClusterFields, &cluster);
}

Json ToJSON(const Clusters& clusters) {
  return EncodeList(clusters);
}

Json ToJSON(const ClusterView& cluster) {
  return EncodeFields(kClusterViewFields, &cluster);
}

Json ToJSON(const std::vector<ClusterView>& clusters) {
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

MaybeError FromJSON(const Json& json, ClusterView* out) {
  *out = ClusterView{};
  return DecodeFields(json, kClusterViewFields, out);
}

MaybeError FromJSON(const Json& json, std::vector<ClusterView>* out) {
  return DecodeList(json, "list of Cluster", out);
}

// Names compare as plain text, so "cluster-10" comes before "cluster-2" and "Zeta" before "alpha".
// std::sort is not stable, so clusters that share a name may end up in either order.
void SortClusters(Clusters* clusters) {
  std::sort(clusters->begin(), clusters->end(),
            [](const Cluster& a, const Cluster& b) { return a.name < b.name; });
}

}  // namespace tq::model
