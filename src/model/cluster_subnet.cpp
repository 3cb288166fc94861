#include "model/cluster_subnet.h"

#include "model/json_field.h"

namespace tq::model {

Json ToJSON(const SubnetConfigField& subnet) {
  Json j = Json::object();
  j["id"] = subnet.id;
  j["ips"] = EncodeStringList(subnet.ips);
  j["is_public"] = subnet.is_public;
  j["is_byoip"] = subnet.is_byoip;
  j["cidr"] = subnet.cidr;
  return j;
}

Json ToJSON(const VlanConfigField& vlan) {
  Json j = Json::object();
  j["id"] = vlan.id;
  j["subnets"] = EncodeList(vlan.subnets);
  return j;
}

Json ToJSON(const UserSubnet& subnet) {
  Json j = Json::object();
  j["cidr"] = subnet.cidr;
  j["vlan_id"] = subnet.vlan_id;
  return j;
}

Json ToJSON(const std::vector<VlanConfigField>& vlans) {
  return EncodeList(vlans);
}

MaybeError FromJSON(const Json& json, SubnetConfigField* out) {
  *out = SubnetConfigField{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "SubnetConfigField", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "id") {
      err = DecodeString(value, "SubnetConfigField.id", &out->id);
    } else if (key == "ips") {
      err = DecodeStringList(value, "SubnetConfigField.ips", &out->ips);
    } else if (key == "is_public") {
      err = DecodeBool(value, "SubnetConfigField.is_public", &out->is_public);
    } else if (key == "is_byoip") {
      err = DecodeBool(value, "SubnetConfigField.is_byoip", &out->is_byoip);
    } else if (key == "cidr") {
      err = DecodeString(value, "SubnetConfigField.cidr", &out->cidr);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, VlanConfigField* out) {
  *out = VlanConfigField{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "VlanConfigField", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "id") {
      err = DecodeString(value, "VlanConfigField.id", &out->id);
    } else if (key == "subnets") {
      err =
          DecodeList(value, "VlanConfigField.subnets", "list of SubnetConfigField", &out->subnets);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, UserSubnet* out) {
  *out = UserSubnet{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "UserSubnet", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "cidr") {
      err = DecodeString(value, "UserSubnet.cidr", &out->cidr);
    } else if (key == "vlan_id") {
      err = DecodeString(value, "UserSubnet.vlan_id", &out->vlan_id);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, std::vector<VlanConfigField>* out) {
  return DecodeList(json, "", "list of VlanConfigField", out);
}

}  // namespace tq::model
