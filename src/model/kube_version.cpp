/*
 * Converts Kubernetes version records to and from JSON through one field table that both
 * directions share, and puts them in numeric order.
 */
#include "model/kube_version.h"

#include <algorithm>
#include <tuple>

#include "model/json_field.h"

namespace tq::model {

std::string ToString(const KubeVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.patch);
}

namespace {

constexpr Field kKubeVersionMembers[] = {
    {"major", At<&KubeVersion::major>},
    {"minor", At<&KubeVersion::minor>},
    {"patch", At<&KubeVersion::patch>},
    {"default", At<&KubeVersion::is_default>},
};

}  // namespace

constexpr FieldTable kKubeVersionFields{"KubeVersion", kKubeVersionMembers};

Json ToJSON(const KubeVersion& version) {
  return EncodeFields(kKubeVersionFields, &version);
}

// A null `json` succeeds and yields 0.0.0, not default, because the record is reset before
// decoding.
MaybeError FromJSON(const Json& json, KubeVersion* out) {
  *out = KubeVersion{};
  return DecodeFields(json, kKubeVersionFields, out);
}

Json ToJSON(const KubeVersions& versions) {
  return EncodeList(versions);
}

MaybeError FromJSON(const Json& json, KubeVersions* out) {
  return DecodeList(json, "list of KubeVersion", out);
}

bool KubeVersionLess(const KubeVersion& a, const KubeVersion& b) {
  // Compares integers left to right: for 1.9.7 and 1.10.0 the majors tie and 9 < 10 decides, where
  // text order would put "1.10.0" first.
  return std::tie(a.major, a.minor, a.patch) < std::tie(b.major, b.minor, b.patch);
}

void SortKubeVersions(KubeVersions* versions) {
  std::sort(versions->begin(), versions->end(), KubeVersionLess);
}

}  // namespace tq::model
