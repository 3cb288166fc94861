// Kubernetes versions that the service offers: KubeVersion (with its text form) and
// KubeVersions (with their order).
#pragma once

#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// One Kubernetes version.
struct KubeVersion {
  int major = 0;            ///< "major"
  int minor = 0;            ///< "minor"
  int patch = 0;            ///< "patch"
  bool is_default = false;  ///< "default": the service's default version
};

/// The versions, as `GetKubeVersions` returns them.
using KubeVersions = std::vector<KubeVersion>;

/// "major.minor.patch", e.g. "1.7.4".
std::string ToString(const KubeVersion& version);

/// The records' JSON members.
extern const FieldTable kKubeVersionFields;

/// The record as JSON, members in record order; an empty list is null.
Json ToJSON(const KubeVersion& version);
Json ToJSON(const KubeVersions& versions);

/// Decodes a record, ignoring unknown keys; a value of the wrong kind is an error, after
/// which `out` must not be used.
MaybeError FromJSON(const Json& json, KubeVersion* out);
MaybeError FromJSON(const Json& json, KubeVersions* out);

/// Numeric order by major, then minor, then patch (1.9.7 before 1.10.0).
bool KubeVersionLess(const KubeVersion& a, const KubeVersion& b);

/// Sorts versions with `KubeVersionLess`.
void SortKubeVersions(KubeVersions* versions);

}  // namespace tq::model
