#include "model/logging_config.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

void AppendNamespaceConfig(const NamespaceConfig& config, Json* out) {
  Json& j = *out;
  if (!config.namespace_name.empty()) j["namespace"] = config.namespace_name;
  if (!config.logging_type.empty()) j["loggingType"] = config.logging_type;
  if (!config.hostname.empty()) j["remoteLogServer"] = config.hostname;
  if (config.port != 0) j["remoteLogPort"] = config.port;
  if (!config.log_source.empty()) j["logSource"] = config.log_source;
  if (!config.id.empty()) j["id"] = config.id;
}

// Unknown keys are left alone, so the extension can offer every member here first.
MaybeError DecodeNamespaceConfigMember(std::string_view key, const Json& value,
                                       NamespaceConfig* config) {
  if (key == "namespace") {
    return DecodeString(value, "NamespaceConfig.namespace", &config->namespace_name);
  }
  if (key == "loggingType") {
    return DecodeString(value, "NamespaceConfig.loggingType", &config->logging_type);
  }
  if (key == "remoteLogServer") {
    return DecodeString(value, "NamespaceConfig.remoteLogServer", &config->hostname);
  }
  if (key == "remoteLogPort")
    return DecodeInt(value, "NamespaceConfig.remoteLogPort", &config->port);
  if (key == "logSource")
    return DecodeString(value, "NamespaceConfig.logSource", &config->log_source);
  if (key == "id") return DecodeString(value, "NamespaceConfig.id", &config->id);
  return std::nullopt;
}

}  // namespace

Json ToJSON(const NamespaceConfig& config) {
  Json j = Json::object();
  AppendNamespaceConfig(config, &j);
  return j;
}

Json ToJSON(const LoggingConfigExtension& config) {
  Json j = Json::object();
  AppendNamespaceConfig(config.config, &j);
  if (!config.paths.empty()) j["logSourcePaths"] = config.paths;
  return j;
}

Json ToJSON(const std::vector<LoggingConfigExtension>& configs) {
  return EncodeList(configs);
}

MaybeError FromJSON(const Json& json, NamespaceConfig* out) {
  *out = NamespaceConfig{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "NamespaceConfig", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    if (MaybeError err = DecodeNamespaceConfigMember(key, value, out)) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, LoggingConfigExtension* out) {
  *out = LoggingConfigExtension{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "LoggingConfigExtension", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "logSourcePaths") {
      err = DecodeStringList(value, "LoggingConfigExtension.logSourcePaths", &out->paths);
    } else {
      err = DecodeNamespaceConfigMember(key, value, &out->config);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, std::vector<LoggingConfigExtension>* out) {
  return DecodeList(json, "", "list of LoggingConfigExtension", out);
}

}  // namespace tq::model
