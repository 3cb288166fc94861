/*
 * Maps log forwarding configurations to and from JSON. Encoding and decoding of a record walk the
 * same field table, so a key changed there changes in both directions. The extended record's table
 * builds on the plain configuration's table, and lists go element by element through the
 * single-record overloads.
 */
#include "model/logging_config.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

// A port of 0 counts as empty: "remoteLogPort" is then not written, and decoding that JSON gives 0
// again, the member's initial value.
constexpr Field kNamespaceConfigMembers[] = {
    {"namespace", At<&NamespaceConfig::namespace_name>, Empty::kOmit},
    {"loggingType", At<&NamespaceConfig::logging_type>, Empty::kOmit},
    {"remoteLogServer", At<&NamespaceConfig::hostname>, Empty::kOmit},
    {"remoteLogPort", At<&NamespaceConfig::port>, Empty::kOmit},
    {"logSource", At<&NamespaceConfig::log_source>, Empty::kOmit},
    {"id", At<&NamespaceConfig::id>, Empty::kOmit},
};

// The first row refers to the other record's table, so a member added there also appears in this
// record's JSON.
constexpr Field kLoggingConfigExtensionMembers[] = {
    {"", At<&LoggingConfigExtension::config>, kNamespaceConfigFields},
    {"logSourcePaths", At<&LoggingConfigExtension::paths>, Empty::kOmit},
};

}  // namespace

constexpr FieldTable kNamespaceConfigFields{"NamespaceConfig", kNamespaceConfigMembers};
constexpr FieldTable kLoggingConfigExtensionFields{"LoggingConfigExtension",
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

// An element that fails to decode ends the loop, with the elements before it still in `out`.
MaybeError FromJSON(const Json& json, std::vector<LoggingConfigExtension>* out) {
  return DecodeList(json, "list of LoggingConfigExtension", out);
}

}  // namespace tq::model
