// Answers of the dedicated-environment query: DedicatedConfig and
// DedicatedConfigDNSServers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// The domain and DNS server of a dedicated environment.
struct DedicatedConfig {
  std::string domain;  ///< "domain"
  std::string dns_ip;  ///< "dnsIp"
};

/// The DNS servers of a dedicated environment, by name.
struct DedicatedConfigDNSServers {
  std::map<std::string, std::vector<std::string>> dns_servers;  ///< "dnsservers"
};

/// The records' JSON members.
extern const FieldTable kDedicatedConfigFields;
extern const FieldTable kDedicatedConfigDNSServersFields;

/// The record as JSON, members in record order; map members sorted by key; an empty map
/// or list is null.
Json ToJSON(const DedicatedConfig& config);
Json ToJSON(const DedicatedConfigDNSServers& servers);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, DedicatedConfig* out);
MaybeError FromJSON(const Json& json, DedicatedConfigDNSServers* out);

}  // namespace tq::model
