#include "model/logging_config.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kNamespaceConfigMembers[] = {
    {"namespace", &NamespaceConfig::namespace_name, Empty::kOmit},
    {"loggingType", &NamespaceConfig::logging_type, Empty::kOmit},
    {"remoteLogServer", &NamespaceConfig::hostname, Empty::kOmit},
    {"remoteLogPort", &NamespaceConfig::port, Empty::kOmit},
    {"logSource", &NamespaceConfig::log_source, Empty::kOmit},
    {"id", &NamespaceConfig::id, Empty::kOmit},
};

const Field kLoggingConfigExtensionMembers[] = {
    {"", &LoggingConfigExtension::config, kNamespaceConfigFields},
    {"logSourcePaths", &LoggingConfigExtension::paths, Empty::kOmit},
};

}  // namespace

const FieldTable kNamespaceConfigFields{"NamespaceConfig", kNamespaceConfigMembers};
const FieldTable kLoggingConfigExtensionFields{"LoggingConfigExtension",
                                               kLoggingConfigExtensionMembers};

Json ToJSON(const NamespaceConfig& config) {
  return EncodeFields(kNamespaceConfigFields, &config);
}

Json ToJSON(const LoggingConfigExtension& config) {
  return EncodeFields(kLoggingConfigExtensionFields, &config);
}

MaybeError FromJSON(const Json& json, NamespaceConfig* out) {
  *out = NamespaceConfig{};
  return DecodeFields(json, kNamespaceConfigFields, out);
}

MaybeError FromJSON(const Json& json, LoggingConfigExtension* out) {
  *out = LoggingConfigExtension{};
  return DecodeFields(json, kLoggingConfigExtensionFields, out);
}

Json ToJSON(const std::vector<LoggingConfigExtension>& configs) {
  return EncodeList(configs);
}

MaybeError FromJSON(const Json& json, std::vector<LoggingConfigExtension>* out) {
  return DecodeList(json, "list of LoggingConfigExtension", out);
}

}  // namespace tq::model
