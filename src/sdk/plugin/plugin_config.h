#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::sdk::plugin {

/// The error of a typed reader when the stored value does not convert to the requested
/// type; as an `Error` its kind is `ErrorKind::kConfigType`.
struct PluginConfigTypeError {
  std::string Key;
  std::string ExpectedType;  ///< "string"
  Json Value;                ///< the stored value

  /// "plugin config: invalid type of value for key '<key>', expected type <type>, but got
  /// <stored value's type>".
  std::string Message() const;

  /// This error as an `Error` of kind `kConfigType`.
  tq::Error ToError() const;
};

/// The type name of a stored JSON value in the notation of `PluginConfigTypeError`:
/// string, bool, float64, []interface {}, map[string]interface {} (and <nil> for null).
std::string PluginConfigTypeName(const Json& value);

/// The plug-in's persistent key/value settings. `Get`, `Set` and `Erase` are the store;
/// `GetStringWithDefault` reads an entry as the plain text the plug-in keeps in it.
class PluginConfig {
 public:
  virtual ~PluginConfig() = default;

  /// Reads the store, once: the error of a store that cannot be read, after which the
  /// next use tries again. A store that could not be loaded answers `Get` with nothing
  /// and fails `Set` and `Erase` with that error.
  virtual MaybeError Load() = 0;

  /// Removes `key` and saves; removing a missing key is no error. A save error is
  /// "Unable to save plugin config: " and its cause; the in-memory change stays.
  virtual MaybeError Erase(const std::string& key) = 0;
  /// The stored value, or nothing when there is no entry.
  virtual std::optional<Json> Get(const std::string& key) const = 0;
  /// Stores `value` under `key` and saves, with the errors of `Erase`.
  virtual MaybeError Set(const std::string& key, const Json& value) = 0;

  /// The stored value as text: a text as it is, a boolean "true" or "false", a number its
  /// shortest decimal form (2 gives "2", 0.5 gives "0.5"); `def` when there is no entry or
  /// it is null. A list or an object gives `def` and a `PluginConfigTypeError`.
  MaybeError GetStringWithDefault(const std::string& key, const std::string& def,
                                  std::string* out) const;
};

/// The store kept in "config.json" in `plugin_directory`: read once on first use (a
/// missing file is created as "{}", the directory owner-only), rewritten whole on every
/// `Set` and `Erase` (two-space indentation, sorted keys, permission bits 0600). A write
/// holds the lock file "config.json.lock" beside it, reads the file again and changes only
/// its own key there, so that processes changing different keys at the same time keep
/// both changes; the store then holds what was written. A file that cannot be read, is
/// not a regular file, is too large or too deep, or is not a JSON object is left as it is
/// and is the error of `Load`. Safe for concurrent use.
std::shared_ptr<PluginConfig> NewPluginConfig(const std::string& plugin_directory);

}  // namespace tq::sdk::plugin
