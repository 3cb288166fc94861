// Download and storage of a cluster's kubectl configuration below the plug-in's directory.
//
// The stored files hold credentials, so everything written here is private to the user:
// files get no group or other permission bits and directories are 0700. A new
// configuration is downloaded and unpacked completely before it replaces the old one in one
// step, so a failed or interrupted download leaves the previous configuration in place. The
// temporaries of a run have unique names; those an interrupted run left behind are removed
// by a later one once they are a minute old.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/error.h"

namespace tq::plugin::resources {

/// The most an archive may unpack to: configurations are a few kilobytes, so this only
/// stops a hostile archive from filling the disk.
inline constexpr uint64_t kMaxUnpackedBytes = 64 * 1024 * 1024;

/// Whether `text` holds a C0 control character (tab and line feed included), DEL, or a C1
/// control as the terminal output sees one.
bool HasControlCharacters(std::string_view text);

/// Refuses a cluster argument that cannot safely name a directory below the base
/// directory: empty after trimming, ".", "..", holding "/", "\", a NUL or another control
/// character, or named like the unpacking directories of the runs.
MaybeError CheckClusterDirectoryName(const std::string& cluster);

/// Downloads the archive form into `base`, unpacks it and moves its configuration
/// directory to `base`/`cluster` (with "-admin" for the administrator form). Returns the
/// path of the kubectl configuration file.
Expected<std::string> StoreKubeConfig(OstrelEndpoint& endpoint, const std::string& cluster,
                                      const std::string& base, bool admin);

/// Downloads the YAML form to `base`/`cluster`[-admin]/kube-config-`cluster`.yml and
/// returns that path.
Expected<std::string> StoreKubeConfigYAML(OstrelEndpoint& endpoint, const std::string& cluster,
                                          const std::string& base, bool admin);

/// One authenticated GET of base URL + `path` whose body is written to `destination`
/// (mode 0600), through the endpoint's request path (an expired login token is renewed
/// first). The service's error record gives its error as for any API call; another error
/// answer gives "Error response from server. Status code: <code>; message: <first line of
/// the body>". Nothing is written then.
MaybeError DownloadBinary(OstrelEndpoint& endpoint, const std::string& path,
                          const std::string& destination);

/// Unpacks the zip archive `archive` into `destination`. Refuses entries that would land
/// outside it (absolute names, drive letters, ".." climbing out), names holding control
/// characters and symbolic links, with an error naming the entry (escaped), and stops when
/// the contents exceed `max_bytes`.
MaybeError Unzip(const std::string& archive, const std::string& destination,
                 uint64_t max_bytes = kMaxUnpackedBytes);

}  // namespace tq::plugin::resources
