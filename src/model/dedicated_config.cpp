/*
 * Converts the domain record and the DNS server map of a dedicated environment to and from JSON,
 * each through its own key table.
 */
#include "model/dedicated_config.h"

#include "model/json_field.h"

namespace tq::model {

namespace {

constexpr Field kDedicatedConfigMembers[] = {
    {"domain", At<&DedicatedConfig::domain>},
    {"dnsIp", At<&DedicatedConfig::dns_ip>},
};

// The keys inside "dnsservers" are data, not rows: {"dnsservers": {"a": ["x", "y"]}} gives
// dns_servers["a"] the two strings.
constexpr Field kDedicatedConfigDNSServersMembers[] = {
    {"dnsservers", At<&DedicatedConfigDNSServers::dns_servers>},
};

}  // namespace

constexpr FieldTable kDedicatedConfigFields{"DedicatedConfig", kDedicatedConfigMembers};
constexpr FieldTable kDedicatedConfigDNSServersFields{"DedicatedConfigDNSServers",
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

// A null "dnsservers" yields an empty map because of the reset here; DecodeTextListMap itself
// leaves the map alone on null.
MaybeError FromJSON(const Json& json, DedicatedConfigDNSServers* out) {
  *out = DedicatedConfigDNSServers{};
  return DecodeFields(json, kDedicatedConfigDNSServersFields, out);
}

}  // namespace tq::model
