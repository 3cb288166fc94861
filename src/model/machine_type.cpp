#include "model/machine_type.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

#include "model/json_field.h"

namespace tq::model {

namespace {

std::string_view Prefix(std::string_view name) {
  return name.substr(0, name.find('.'));
}

// Cores as an 8-bit signed number, with an optional sign; false when it is not one.
bool ParseCores(std::string_view text, int* out) {
  bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return false;
  std::int8_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *out = n;
  return true;
}

}  // namespace

Json ToJSON(const MachineType& type) {
  Json j = Json::object();
  j["name"] = type.name;
  j["memory"] = type.memory;
  j["networkSpeed"] = type.network_speed;
  j["cores"] = type.cores;
  j["os"] = type.os;
  j["serverType"] = type.server_type;
  j["storage"] = type.storage;
  j["secondaryStorage"] = type.secondary_storage;
  j["deprecated"] = type.deprecated;
  return j;
}

Json ToJSON(const MachineTypes& types) {
  return EncodeList(types);
}

MaybeError FromJSON(const Json& json, MachineType* out) {
  *out = MachineType{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "MachineType", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "name") {
      err = DecodeString(value, "MachineType.name", &out->name);
    } else if (key == "memory") {
      err = DecodeString(value, "MachineType.memory", &out->memory);
    } else if (key == "networkSpeed") {
      err = DecodeString(value, "MachineType.networkSpeed", &out->network_speed);
    } else if (key == "cores") {
      err = DecodeString(value, "MachineType.cores", &out->cores);
    } else if (key == "os") {
      err = DecodeString(value, "MachineType.os", &out->os);
    } else if (key == "serverType") {
      err = DecodeString(value, "MachineType.serverType", &out->server_type);
    } else if (key == "storage") {
      err = DecodeString(value, "MachineType.storage", &out->storage);
    } else if (key == "secondaryStorage") {
      err = DecodeString(value, "MachineType.secondaryStorage", &out->secondary_storage);
    } else if (key == "deprecated") {
      err = DecodeBool(value, "MachineType.deprecated", &out->deprecated);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, MachineTypes* out) {
  return DecodeList(json, "", "list of MachineType", out);
}

bool MachineTypeLess(const MachineType& a, const MachineType& b) {
  std::string_view prefix_a = Prefix(a.name);
  std::string_view prefix_b = Prefix(b.name);
  if (prefix_a != prefix_b) return prefix_a > prefix_b;
  int cores_a = 0;
  int cores_b = 0;
  if (!ParseCores(a.cores, &cores_a) || !ParseCores(b.cores, &cores_b)) return false;
  return cores_a < cores_b;
}

void SortMachineTypes(MachineTypes* types) {
  // Insertion sort: with cores that are not numbers the order is not transitive, which
  // std::sort may answer by reading past the range. The lists are a few dozen long.
  MachineTypes& list = *types;
  for (std::size_t i = 1; i < list.size(); ++i) {
    for (std::size_t j = i; j > 0 && MachineTypeLess(list[j], list[j - 1]); --j) {
      std::swap(list[j], list[j - 1]);
    }
  }
}

}  // namespace tq::model
