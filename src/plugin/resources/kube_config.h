// Download and storage of a cluster's kubectl configuration below the plug-in's directory.
//
// The stored files hold credentials, so everything written here is private to the user:
// files get no group or other permission bits and directories are 0700. A new
// configuration is downloaded and unpacked completely before it replaces the old one, so a
// failed download leaves the previous configuration in place.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/error.h"

namespace tq::plugin::resources {

/// The most an archive may unpack to: configurations are a few kilobytes, so this only
/// stops a hostile archive from filling the disk.
inline constexpr uint64_t kMaxUnpackedBytes = 64 * 1024 * 1024;

/// Refuses a cluster argument that cannot safely name a directory below the base
/// directory: empty after trimming, ".", "..", or holding "/", "\" or a NUL.
MaybeError CheckClusterDirectoryName(const std::string& cluster);

/// Downloads the archive form into `base`, unpacks it and moves its configuration
/// directory to `base`/`cluster` (with "-admin" for the administrator form). Returns the
/// path of the kubectl configuration file in `*path`.
MaybeError StoreKubeConfig(OstrelEndpoint& endpoint, const std::string& cluster,
                           const std::string& base, bool admin, std::string* path);

/// Downloads the YAML form to `base`/`cluster`[-admin]/kube-config-`cluster`.yml and
/// returns that path in `*path`.
MaybeError StoreKubeConfigYAML(OstrelEndpoint& endpoint, const std::string& cluster,
                               const std::string& base, bool admin, std::string* path);

/// One authenticated GET of base URL + `path` whose body is written to `destination`
/// (mode 0600). An error status gives the body's text as the error; no file is written.
MaybeError DownloadBinary(OstrelEndpoint& endpoint, const std::string& path,
                          const std::string& destination);

/// Unpacks the zip archive `archive` into `destination`. Refuses entries that would land
/// outside it (absolute names, drive letters, ".." climbing out) and symbolic links, with
/// an error naming the entry, and stops when the contents exceed `max_bytes`.
MaybeError Unzip(const std::string& archive, const std::string& destination,
                 uint64_t max_bytes = kMaxUnpackedBytes);

}  // namespace tq::plugin::resources
