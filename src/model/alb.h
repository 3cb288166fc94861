// Application load balancers of a cluster: ALBConfig and ClusterALB.
#pragma once

#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// One ALB, as listed and as sent to enable or disable it.
struct ALBConfig {
  std::string alb_id;            ///< "albID"
  std::string cluster_id;        ///< "clusterID"
  std::string name;              ///< "name"
  std::string alb_type;          ///< "albType"
  bool enable = false;           ///< "enable": enable (true) or disable (false) the ALB
  std::string state;             ///< "state"
  std::string created_date;      ///< "createdDate"
  std::string num_of_instances;  ///< "numOfInstances": desired number of replicas
  bool resize = false;           ///< "resize": whether resizing is to be done
  std::string alb_ip;            ///< "albip": user-provided virtual IP (private ALBs only)
  std::string location;          ///< "location": zone in which the ALB is deployed
};

/// A cluster with its ALBs.
struct ClusterALB {
  std::string id;                   ///< "id"
  std::string region;               ///< "region"
  std::string data_center;          ///< "dataCenter"
  bool is_paid = false;             ///< "isPaid"
  std::string ingress_hostname;     ///< "ingressHostname"
  std::string ingress_secret_name;  ///< "ingressSecretName"
  std::vector<ALBConfig> albs;      ///< "alb"
};

/// The records' JSON members.
extern const FieldTable kALBConfigFields;
extern const FieldTable kClusterALBFields;

/// The record as JSON, members in record order; an empty list is null.
Json ToJSON(const ALBConfig& alb);
Json ToJSON(const ClusterALB& cluster);
Json ToJSON(const std::vector<ALBConfig>& albs);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, ALBConfig* out);
MaybeError FromJSON(const Json& json, ClusterALB* out);
MaybeError FromJSON(const Json& json, std::vector<ALBConfig>* out);

}  // namespace tq::model
