#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::sdk::plugin {

/// The error of a typed reader when the stored value does not convert to the requested
/// type; as an `Error` its kind is `ErrorKind::kConfigType`.
struct PluginConfigTypeError {
  std::string Key;
  std::string ExpectedType;  ///< e.g. "int", "[]string", "map[string]interface {}"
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
/// the typed readers convert what `Get` gives. A missing entry or a null value gives the
/// reader's default and no error; a value that does not convert gives the default and a
/// `PluginConfigTypeError`.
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

  /// Whether an entry other than null exists.
  bool Exists(const std::string& key) const;
  /// `Get`, or `def` when there is no entry or it is null.
  Json GetWithDefault(const std::string& key, const Json& def) const;

  /// A boolean; texts "1", "t", "T", "TRUE", "true", "True", "0", "f", "F", "FALSE",
  /// "false", "False" convert. Default false.
  MaybeError GetBool(const std::string& key, bool* out) const;
  /// `GetBool` with the default `def`.
  MaybeError GetBoolWithDefault(const std::string& key, bool def, bool* out) const;
  /// A number; a decimal floating-point text converts. Default 0.
  MaybeError GetFloat(const std::string& key, double* out) const;
  /// A list whose every element converts as by `GetFloat`. Default empty.
  MaybeError GetFloatSlice(const std::string& key, std::vector<double>* out) const;
  /// `GetFloat` with the default `def`.
  MaybeError GetFloatWithDefault(const std::string& key, double def, double* out) const;
  /// A number truncated toward zero, or an integer text with optional sign in the base
  /// its prefix gives ("0x"/"0X" hexadecimal, "0" octal, else decimal); the result must
  /// fit an `int`. Default 0.
  MaybeError GetInt(const std::string& key, int* out) const;
  /// A list whose every element converts as by `GetInt`. Default empty.
  MaybeError GetIntSlice(const std::string& key, std::vector<int>* out) const;
  /// `GetInt` with the default `def`.
  MaybeError GetIntWithDefault(const std::string& key, int def, int* out) const;
  /// A text; a boolean gives "true"/"false" and a number its shortest decimal form
  /// (2 gives "2", 0.5 gives "0.5"). Default empty.
  MaybeError GetString(const std::string& key, std::string* out) const;
  /// An object, unchanged. Default empty.
  MaybeError GetStringMap(const std::string& key, std::map<std::string, Json>* out) const;
  /// An object whose every member converts as by `GetString`. Default empty.
  MaybeError GetStringMapString(const std::string& key,
                                std::map<std::string, std::string>* out) const;
  /// A list whose every element converts as by `GetString`. Default empty.
  MaybeError GetStringSlice(const std::string& key, std::vector<std::string>* out) const;
  /// `GetString` with the default `def`.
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
