// Log forwarding configurations of a cluster: NamespaceConfig and LoggingConfigExtension.
#pragma once

#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// One log forwarding configuration. Every member is left out of the JSON when empty.
struct NamespaceConfig {
  std::string namespace_name;  ///< "namespace": Kubernetes namespace it applies to
  std::string logging_type;    ///< "loggingType": "syslog" or "nuvari"
  std::string hostname;        ///< "remoteLogServer": host name or IP of the log server
  int port = 0;                ///< "remoteLogPort"
  std::string log_source;      ///< "logSource": "kubernetes", "ingress", "namespaces", ...
  std::string id;              ///< "id"
};

/// A configuration as the service lists it: the configuration's members, then the paths it
/// covers.
struct LoggingConfigExtension {
  NamespaceConfig config;          ///< embedded: its members come first
  std::vector<std::string> paths;  ///< "logSourcePaths", left out when empty
};

/// The records' JSON members.
extern const FieldTable kNamespaceConfigFields;
extern const FieldTable kLoggingConfigExtensionFields;

/// The record as JSON, members in record order; an empty list is null.
Json ToJSON(const NamespaceConfig& config);
Json ToJSON(const LoggingConfigExtension& config);
Json ToJSON(const std::vector<LoggingConfigExtension>& configs);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, NamespaceConfig* out);
MaybeError FromJSON(const Json& json, LoggingConfigExtension* out);
MaybeError FromJSON(const Json& json, std::vector<LoggingConfigExtension>* out);

}  // namespace tq::model
