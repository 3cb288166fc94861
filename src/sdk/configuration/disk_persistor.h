#pragma once

#include <string>

#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::sdk::configuration {

/// The largest settings or host configuration file that is read: real ones hold a few
/// KiB.
constexpr size_t kMaxConfigFileBytes = 4 << 20;

/// Loads and saves one JSON document in one file, written with two-space indentation,
/// owner-only permissions and an atomic replace.
class DiskPersistor {
 public:
  /// A persistor for `path`; with `sort_keys` objects are written with their members in
  /// byte order of their keys, otherwise in their own order.
  explicit DiskPersistor(std::string path, bool sort_keys = false);

  /// The file's path.
  const std::string& path() const { return path_; }

  /// Whether the file exists (anything but a missing file or directory counts as
  /// existing, so that an unreadable file is reported by `Load` rather than replaced; a
  /// dangling symbolic link exists, so that it is refused rather than replaced).
  bool Exists() const;

  /// Creates the file's directory (owner-only) when missing, then reads and decodes the
  /// file into `out`. A missing file is an error; callers check `Exists` first. A file
  /// that is not a regular one, is larger than `kMaxConfigFileBytes` or nests deeper than
  /// `kMaxJSONDepth` is refused.
  MaybeError Load(Json* out) const;

  /// Creates the file's directory (owner-only) when missing and replaces the file with
  /// `data`; a text longer than `kMaxConfigFileBytes` is not written, since it could not
  /// be read back.
  MaybeError Save(const Json& data) const;

 private:
  std::string path_;
  bool sort_keys_;
};

}  // namespace tq::sdk::configuration
