#include "model/kube_version.h"

#include <algorithm>
#include <tuple>

#include "model/json_field.h"

namespace tq::model {

std::string ToString(const KubeVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.patch);
}

Json ToJSON(const KubeVersion& version) {
  Json j = Json::object();
  j["major"] = version.major;
  j["minor"] = version.minor;
  j["patch"] = version.patch;
  j["default"] = version.is_default;
  return j;
}

Json ToJSON(const KubeVersions& versions) {
  return EncodeList(versions);
}

MaybeError FromJSON(const Json& json, KubeVersion* out) {
  *out = KubeVersion{};
  const Json::object_t* members = nullptr;
  if (MaybeError err = RecordMembers(json, "KubeVersion", &members)) return err;
  for (const auto& member : *members) {
    std::string_view key = member.first;
    const Json& value = member.second;
    MaybeError err;
    if (key == "major") {
      err = DecodeInt(value, "KubeVersion.major", &out->major);
    } else if (key == "minor") {
      err = DecodeInt(value, "KubeVersion.minor", &out->minor);
    } else if (key == "patch") {
      err = DecodeInt(value, "KubeVersion.patch", &out->patch);
    } else if (key == "default") {
      err = DecodeBool(value, "KubeVersion.default", &out->is_default);
    }
    if (err) return err;
  }
  return std::nullopt;
}

MaybeError FromJSON(const Json& json, KubeVersions* out) {
  return DecodeList(json, "", "list of KubeVersion", out);
}

bool KubeVersionLess(const KubeVersion& a, const KubeVersion& b) {
  return std::tie(a.major, a.minor, a.patch) < std::tie(b.major, b.minor, b.patch);
}

void SortKubeVersions(KubeVersions* versions) {
  std::sort(versions->begin(), versions->end(), KubeVersionLess);
}

}  // namespace tq::model
