// A cluster as the service reports it: Addon, Cluster, Clusters (with their order).
#pragma once

#include <string>
#include <vector>

#include "model/cluster_subnet.h"
#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// An add-on of a cluster.
struct Addon {
  std::string name;      ///< "name"
  bool enabled = false;  ///< "enabled"
};

/// One cluster. Fields marked "not encoded" never appear in JSON and are never read from it.
struct Cluster {
  std::string id;                      ///< "id"
  std::string name;                    ///< "name"
  std::string region;                  ///< "region"
  std::string data_center;             ///< "dataCenter": the zone
  std::string location;                ///< "location"
  std::string ca_cert;                 ///< not encoded
  std::string admin_cert;              ///< not encoded
  std::string admin_key;               ///< not encoded
  std::string server_url;              ///< "serverURL": URL of the Kubernetes master
  std::string state;                   ///< "state"
  std::string created_date;            ///< "createdDate", as the service formats it
  std::string modified_date;           ///< "modifiedDate"
  int worker_count = 0;                ///< "workerCount"
  bool is_paid = false;                ///< "isPaid"
  std::string master_version;          ///< "masterKubeVersion"
  std::string target_version;          ///< "targetVersion": target of a master update
  std::string ingress_hostname;        ///< "ingressHostname": Ingress subdomain
  std::string ingress_secret_name;     ///< "ingressSecretName": Ingress TLS secret
  std::string desired_state;           ///< not encoded
  std::string owner_email;             ///< not encoded
  std::string org_id;                  ///< "logOrg"
  std::string org_name;                ///< "logOrgName"
  std::string space_id;                ///< "logSpace"
  std::string space_name;              ///< "logSpaceName"
  std::vector<Addon> addons;           ///< "addons"
  std::vector<VlanConfigField> vlans;  ///< "vlans"
};

/// The clusters of an account, as `GetAllClusters` returns them.
using Clusters = std::vector<Cluster>;

/// The records' JSON members.
extern const FieldTable kAddonFields;
extern const FieldTable kClusterFields;

/// The record as JSON, members in record order; empty lists are null.
Json ToJSON(const Addon& addon);
Json ToJSON(const Cluster& cluster);
Json ToJSON(const Clusters& clusters);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, Addon* out);
MaybeError FromJSON(const Json& json, Cluster* out);
MaybeError FromJSON(const Json& json, Clusters* out);

/// Sorts clusters by name, byte-wise ascending.
void SortClusters(Clusters* clusters);

}  // namespace tq::model
