#include "model/cluster.h"

#include <algorithm>

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const Addon& addon) {
  Json j = Json::object();
  j["name"] = addon.name;
  j["enabled"] = addon.enabled;
  return j;
}

Json ToJSON(const Cluster& cluster) {
  Json j = Json::object();
  j["id"] = cluster.id;
  j["name"] = cluster.name;
  j["region"] = cluster.region;
  j["dataCenter"] = cluster.data_center;
  j["location"] = cluster.location;
  j["serverURL"] = cluster.server_url;
  j["state"] = cluster.state;
  j["createdDate"] = cluster.created_date;
  j["modifiedDate"] = cluster.modified_date;
  j["workerCount"] = cluster.worker_count;
  j["isPaid"] = cluster.is_paid;
  j["masterKubeVersion"] = cluster.master_version;
  j["targetVersion"] = cluster.target_version;
  j["ingressHostname"] = cluster.ingress_hostname;
  j["ingressSecretName"] = cluster.ingress_secret_name;
  j["logOrg"] = cluster.org_id;
  j["logOrgName"] = cluster.org_name;
  j["logSpace"] = cluster.space_id;
  j["logSpaceName"] = cluster.space_name;
  j["addons"] = EncodeList(cluster.addons);
  j["vlans"] = EncodeList(cluster.vlans);
  return j;
}

Json ToJSON(const Clusters& clusters) {
  return EncodeList(clusters);
}

MaybeError FromJSON(const Json& json, Addon* out) {
  *out = Addon{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "Addon", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "name") {
      err = DecodeString(value, "Addon.name", &out->name);
    } else if (key == "enabled") {
      err = DecodeBool(value, "Addon.enabled", &out->enabled);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, Cluster* out) {
  *out = Cluster{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "Cluster", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "id") {
      err = DecodeString(value, "Cluster.id", &out->id);
    } else if (key == "name") {
      err = DecodeString(value, "Cluster.name", &out->name);
    } else if (key == "region") {
      err = DecodeString(value, "Cluster.region", &out->region);
    } else if (key == "dataCenter") {
      err = DecodeString(value, "Cluster.dataCenter", &out->data_center);
    } else if (key == "location") {
      err = DecodeString(value, "Cluster.location", &out->location);
    } else if (key == "serverURL") {
      err = DecodeString(value, "Cluster.serverURL", &out->server_url);
    } else if (key == "state") {
      err = DecodeString(value, "Cluster.state", &out->state);
    } else if (key == "createdDate") {
      err = DecodeString(value, "Cluster.createdDate", &out->created_date);
    } else if (key == "modifiedDate") {
      err = DecodeString(value, "Cluster.modifiedDate", &out->modified_date);
    } else if (key == "workerCount") {
      err = DecodeInt(value, "Cluster.workerCount", &out->worker_count);
    } else if (key == "isPaid") {
      err = DecodeBool(value, "Cluster.isPaid", &out->is_paid);
    } else if (key == "masterKubeVersion") {
      err = DecodeString(value, "Cluster.masterKubeVersion", &out->master_version);
    } else if (key == "targetVersion") {
      err = DecodeString(value, "Cluster.targetVersion", &out->target_version);
    } else if (key == "ingressHostname") {
      err = DecodeString(value, "Cluster.ingressHostname", &out->ingress_hostname);
    } else if (key == "ingressSecretName") {
      err = DecodeString(value, "Cluster.ingressSecretName", &out->ingress_secret_name);
    } else if (key == "logOrg") {
      err = DecodeString(value, "Cluster.logOrg", &out->org_id);
    } else if (key == "logOrgName") {
      err = DecodeString(value, "Cluster.logOrgName", &out->org_name);
    } else if (key == "logSpace") {
      err = DecodeString(value, "Cluster.logSpace", &out->space_id);
    } else if (key == "logSpaceName") {
      err = DecodeString(value, "Cluster.logSpaceName", &out->space_name);
    } else if (key == "addons") {
      err = DecodeList(value, "Cluster.addons", "list of Addon", &out->addons);
    } else if (key == "vlans") {
      err = DecodeList(value, "Cluster.vlans", "list of VlanConfigField", &out->vlans);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, Clusters* out) {
  return DecodeList(json, "", "list of Cluster", out);
}

void SortClusters(Clusters* clusters) {
  std::sort(clusters->begin(), clusters->end(),
            [](const Cluster& a, const Cluster& b) { return a.name < b.name; });
}

}  // namespace tq::model
