#include "model/subnet.h"

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const SubnetProperties& properties) {
  Json j = Json::object();
  j["cidr"] = properties.cidr;
  j["network_identifier"] = properties.network_identifier;
  j["note"] = properties.note;
  j["subnet_type"] = properties.subnet_type;
  j["display_label"] = properties.display_label;
  j["gateway"] = properties.gateway;
  j["bound_cluster"] = properties.bound_cluster;
  return j;
}

Json ToJSON(const Subnet& subnet) {
  Json j = Json::object();
  j["id"] = subnet.id;
  j["type"] = subnet.type;
  j["vlan_id"] = subnet.vlan_id;
  j["ip_addresses"] = EncodeStringList(subnet.ip_addresses);
  j["properties"] = ToJSON(subnet.properties);
  return j;
}

Json ToJSON(const std::vector<Subnet>& subnets) {
  return EncodeList(subnets);
}

MaybeError FromJSON(const Json& json, SubnetProperties* out) {
  *out = SubnetProperties{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "SubnetProperties", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "cidr") {
      err = DecodeString(value, "SubnetProperties.cidr", &out->cidr);
    } else if (key == "network_identifier") {
      err = DecodeString(value, "SubnetProperties.network_identifier", &out->network_identifier);
    } else if (key == "note") {
      err = DecodeString(value, "SubnetProperties.note", &out->note);
    } else if (key == "subnet_type") {
      err = DecodeString(value, "SubnetProperties.subnet_type", &out->subnet_type);
    } else if (key == "display_label") {
      err = DecodeString(value, "SubnetProperties.display_label", &out->display_label);
    } else if (key == "gateway") {
      err = DecodeString(value, "SubnetProperties.gateway", &out->gateway);
    } else if (key == "bound_cluster") {
      err = DecodeString(value, "SubnetProperties.bound_cluster", &out->bound_cluster);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, Subnet* out) {
  *out = Subnet{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "Subnet", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "id") {
      err = DecodeString(value, "Subnet.id", &out->id);
    } else if (key == "type") {
      err = DecodeString(value, "Subnet.type", &out->type);
    } else if (key == "vlan_id") {
      err = DecodeString(value, "Subnet.vlan_id", &out->vlan_id);
    } else if (key == "ip_addresses") {
      err = DecodeStringList(value, "Subnet.ip_addresses", &out->ip_addresses);
    } else if (key == "properties") {
      err = FromJSON(value, &out->properties);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, std::vector<Subnet>* out) {
  return DecodeList(json, "", "list of Subnet", out);
}

}  // namespace tq::model
