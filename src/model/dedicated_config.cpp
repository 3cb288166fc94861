#include "model/dedicated_config.h"

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const DedicatedConfig& config) {
  Json j = Json::object();
  j["domain"] = config.domain;
  j["dnsIp"] = config.dns_ip;
  return j;
}

Json ToJSON(const DedicatedConfigDNSServers& servers) {
  Json j = Json::object();
  if (servers.dns_servers.empty()) {
    j["dnsservers"] = nullptr;
    return j;
  }
  Json map = Json::object();
  for (const auto& [name, list] : servers.dns_servers) map[name] = EncodeStringList(list);
  j["dnsservers"] = std::move(map);
  return j;
}

MaybeError FromJSON(const Json& json, DedicatedConfig* out) {
  *out = DedicatedConfig{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "DedicatedConfig", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "domain") {
      err = DecodeString(value, "DedicatedConfig.domain", &out->domain);
    } else if (key == "dnsIp") {
      err = DecodeString(value, "DedicatedConfig.dnsIp", &out->dns_ip);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, DedicatedConfigDNSServers* out) {
  *out = DedicatedConfigDNSServers{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "DedicatedConfigDNSServers", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    if (key != "dnsservers" || value.is_null()) continue;
    const auto* map = value.get_ptr<const Json::object_t*>();
    if (map == nullptr) {
      return FieldTypeError(value, "DedicatedConfigDNSServers.dnsservers", "map of list of string");
    }
    out->dns_servers.clear();
    for (const auto& [name, list] : *map) {
      if (MaybeError err = DecodeStringList(list, "DedicatedConfigDNSServers.dnsservers",
                                            &out->dns_servers[name])) {
        return err;
      }
    }
  }
  return std::nullopt;
}

}  // namespace tq::model
