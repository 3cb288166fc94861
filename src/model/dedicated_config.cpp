#include "model/dedicated_config.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

const Field kDedicatedConfigMembers[] = {
    {"domain", &DedicatedConfig::domain},
    {"dnsIp", &DedicatedConfig::dns_ip},
};

const Field kDedicatedConfigDNSServersMembers[] = {
    {"dnsservers", &DedicatedConfigDNSServers::dns_servers},
};

}  // namespace

const FieldTable kDedicatedConfigFields{"DedicatedConfig", kDedicatedConfigMembers};
const FieldTable kDedicatedConfigDNSServersFields{"DedicatedConfigDNSServers",
                                                  kDedicatedConfigDNSServersMembers};

Json ToJSON(const DedicatedConfig& config) {
  return EncodeFields(kDedicatedConfigFields, &config);
}

Json ToJSON(const DedicatedConfigDNSServers& servers) {
  return EncodeFields(kDedicatedConfigDNSServersFields, &servers);
}

MaybeError FromJSON(const Json& json, DedicatedConfig* out) {
  *out = DedicatedConfig{};
  return DecodeFields(json, kDedicatedConfigFields, out);
}

MaybeError FromJSON(const Json& json, DedicatedConfigDNSServers* out) {
  *out = DedicatedConfigDNSServers{};
  return DecodeFields(json, kDedicatedConfigDNSServersFields, out);
}

}  // namespace tq::model
