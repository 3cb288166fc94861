#include "model/cluster.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

namespace {

constexpr Field kAddonMembers[] = {
    {"name", At<&Addon::name>},
    {"enabled", At<&Addon::enabled>},
};

template <typename Text>
constexpr Field kClusterMembers[] = {
    {"id", At<&BasicCluster<Text>::id>},
    {"name", At<&BasicCluster<Text>::name>},
    {"region", At<&BasicCluster<Text>::region>},
    {"dataCenter", At<&BasicCluster<Text>::data_center>},
    {"location", At<&BasicCluster<Text>::location>},
    {"serverURL", At<&BasicCluster<Text>::server_url>},
    {"state", At<&BasicCluster<Text>::state>},
    {"createdDate", At<&BasicCluster<Text>::created_date>},
    {"modifiedDate", At<&BasicCluster<Text>::modified_date>},
    {"workerCount", At<&BasicCluster<Text>::worker_count>},
    {"isPaid", At<&BasicCluster<Text>::is_paid>},
    {"masterKubeVersion", At<&BasicCluster<Text>::master_version>},
    {"targetVersion", At<&BasicCluster<Text>::target_version>},
    {"ingressHostname", At<&BasicCluster<Text>::ingress_hostname>},
    {"ingressSecretName", At<&BasicCluster<Text>::ingress_secret_name>},
    {"logOrg", At<&BasicCluster<Text>::org_id>},
    {"logOrgName", At<&BasicCluster<Text>::org_name>},
    {"logSpace", At<&BasicCluster<Text>::space_id>},
    {"logSpaceName", At<&BasicCluster<Text>::space_name>},
    {"addons", At<&BasicCluster<Text>::addons>, kAddonFields},
    {"vlans", At<&BasicCluster<Text>::vlans>, kVlanConfigFieldFields},
};

}  // namespace

constexpr FieldTable kAddonFields{"Addon", kAddonMembers};
constexpr FieldTable kClusterFields{"Cluster", kClusterMembers<std::string>};
constexpr FieldTable kClusterViewFields{"Cluster", kClusterMembers<std::string_view>};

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

void SortClusters(Clusters* clusters) {
  std::sort(clusters->begin(), clusters->end(),
            [](const Cluster& a, const Cluster& b) { return a.name < b.name; });
}

}  // namespace tq::model
