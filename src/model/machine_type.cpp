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

namespace {

constexpr Field kMachineTypeMembers[] = {
    {"name", At<&MachineType::name>},
    {"memory", At<&MachineType::memory>},
    {"networkSpeed", At<&MachineType::network_speed>},
    {"cores", At<&MachineType::cores>},
    {"os", At<&MachineType::os>},
    {"serverType", At<&MachineType::server_type>},
    {"storage", At<&MachineType::storage>},
    {"secondaryStorage", At<&MachineType::secondary_storage>},
    {"deprecated", At<&MachineType::deprecated>},
};

}  // namespace

constexpr FieldTable kMachineTypeFields{"MachineType", kMachineTypeMembers};

Json ToJSON(const MachineType& type) {
  return EncodeFields(kMachineTypeFields, &type);
}

MaybeError FromJSON(const Json& json, MachineType* out) {
  *out = MachineType{};
  return DecodeFields(json, kMachineTypeFields, out);
}

Json ToJSON(const MachineTypes& types) {
  return EncodeList(types);
}

MaybeError FromJSON(const Json& json, MachineTypes* out) {
  return DecodeList(json, "list of MachineType", out);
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
