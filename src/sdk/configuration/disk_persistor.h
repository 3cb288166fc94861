#pragma once

#include <string>

#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::sdk::configuration {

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
  /// existing, so that an unreadable file is reported by `Load` rather than replaced).
  bool Exists() const;

  /// Creates the file's directory (owner-only) when missing, then reads and decodes the
  /// file into `out`. A missing file is an error; callers check `Exists` first.
  MaybeError Load(Json* out) const;

  /// Creates the file's directory (owner-only) when missing and replaces the file with
  /// `data`.
  MaybeError Save(const Json& data) const;

 private:
  std::string path_;
  bool sort_keys_;
};

/// The decoder's message for `text` not being JSON, or nothing when it is; `out` gets the
/// decoded value.
MaybeError DecodeJSON(const std::string& text, Json* out);

}  // namespace tq::sdk::configuration
