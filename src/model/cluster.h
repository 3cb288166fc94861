// A cluster as the service reports it: Addon, Cluster, Clusters (with their order).
#pragma once

#include <string>
#include <string_view>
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

/// What a view keeps of a text the service never sends: nothing.
struct NotKept {};

/// One cluster, its texts held as `Text`. Fields marked "not encoded" never appear in JSON
/// and are never read from it; they are held as `Unsent`, so that a listing's views, of
/// which there may be many thousands, carry nothing for them.
template <typename Text, typename Unsent = Text>
struct BasicCluster {
  Text id;                             ///< "id"
  Text name;                           ///< "name"
  Text region;                         ///< "region"
  Text data_center;                    ///< "dataCenter": the zone
  Text location;                       ///< "location"
  Text server_url;                     ///< "serverURL": URL of the Kubernetes master
  Text state;                          ///< "state"
  Text created_date;                   ///< "createdDate", as the service formats it
  Text modified_date;                  ///< "modifiedDate"
  int worker_count = 0;                ///< "workerCount"
  bool is_paid = false;                ///< "isPaid"
  Text master_version;                 ///< "masterKubeVersion"
  Text target_version;                 ///< "targetVersion": target of a master update
  Text ingress_hostname;               ///< "ingressHostname": Ingress subdomain
  Text ingress_secret_name;            ///< "ingressSecretName": Ingress TLS secret
  Text org_id;                         ///< "logOrg"
  Text org_name;                       ///< "logOrgName"
  Text space_id;                       ///< "logSpace"
  Text space_name;                     ///< "logSpaceName"
  std::vector<Addon> addons;           ///< "addons"
  std::vector<VlanConfigField> vlans;  ///< "vlans"
  Unsent ca_cert;                      ///< not encoded
  Unsent admin_cert;                   ///< not encoded
  Unsent admin_key;                    ///< not encoded
  Unsent desired_state;                ///< not encoded
  Unsent owner_email;                  ///< not encoded
};

/// One cluster.
using Cluster = BasicCluster<std::string>;

/// The clusters of an account, as the service lists them.
using Clusters = std::vector<Cluster>;

/// A cluster of a listing, its texts views of the answer it was read from (`Listing`).
using ClusterView = BasicCluster<std::string_view, NotKept>;

/// The records' JSON members.
extern const FieldTable kAddonFields;
extern const FieldTable kClusterFields;
extern const FieldTable kClusterViewFields;

/// The record as JSON, members in record order; empty lists are null.
Json ToJSON(const Addon& addon);
Json ToJSON(const Cluster& cluster);
Json ToJSON(const Clusters& clusters);
Json ToJSON(const ClusterView& cluster);
Json ToJSON(const std::vector<ClusterView>& clusters);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, Addon* out);
MaybeError FromJSON(const Json& json, Cluster* out);
MaybeError FromJSON(const Json& json, Clusters* out);
/// Views into `json`, which must outlive them.
MaybeError FromJSON(const Json& json, ClusterView* out);
MaybeError FromJSON(const Json& json, std::vector<ClusterView>* out);

/// Sorts clusters by name, byte-wise ascending.
void SortClusters(Clusters* clusters);

}  // namespace tq::model
