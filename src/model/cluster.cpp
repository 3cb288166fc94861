/*
 * Converts cluster records to and from JSON and sorts them by name. A listing goes through
 * DecodeList, while a single cluster is cleared and then filled by DecodeFields, which follows the
 * add-on and VLAN rows into their own tables. Members without a row, such as admin_key, come back
 * empty after a single-cluster decode.
 */
#include "model/cluster.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

namespace {

constexpr Field kAddonMembers[] = {
    {"name", At<&Addon::name>},
    {"enabled", At<&Addon::enabled>},
};

// Keys and member names differ in places: "logOrg" fills org_id and "masterKubeVersion" fills
// master_version. Changing a key here changes the JSON read and the JSON written alike.
constexpr Field kClusterMembers[] = {
    {"id", At<&Cluster::id>},
    {"name", At<&Cluster::name>},
    {"region", At<&Cluster::region>},
    {"dataCenter", At<&Cluster::data_center>},
    {"location", At<&Cluster::location>},
    {"serverURL", At<&Cluster::server_url>},
    {"state", At<&Cluster::state>},
    {"createdDate", At<&Cluster::created_date>},
    {"modifiedDate", At<&Cluster::modified_date>},
    {"workerCount", At<&Cluster::worker_count>},
    {"isPaid", At<&Cluster::is_paid>},
    {"masterKubeVersion", At<&Cluster::master_version>},
    {"targetVersion", At<&Cluster::target_version>},
    {"ingressHostname", At<&Cluster::ingress_hostname>},
    {"ingressSecretName", At<&Cluster::ingress_secret_name>},
    {"logOrg", At<&Cluster::org_id>},
    {"logOrgName", At<&Cluster::org_name>},
    {"logSpace", At<&Cluster::space_id>},
    {"logSpaceName", At<&Cluster::space_name>},
    {"addons", At<&Cluster::addons>, kAddonFields},
    {"vlans", At<&Cluster::vlans>, kVlanConfigFieldFields},
};

}  // namespace

constexpr FieldTable kAddonFields{"Addon", kAddonMembers};
constexpr FieldTable kClusterFields{"Cluster", kClusterMembers};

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

// Names compare as plain text, so "cluster-10" comes before "cluster-2" and "Zeta" before "alpha".
// std::sort is not stable, so clusters that share a name may end up in either order.
void SortClusters(Clusters* clusters) {
  std::sort(clusters->begin(), clusters->end(),
            [](const Cluster& a, const Cluster& b) { return a.name < b.name; });
}

}  // namespace tq::model
