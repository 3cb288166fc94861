#include "sdk/plugin/plugin_config.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "sdk/configuration/disk_persistor.h"
#include "sdk/configuration/file_lock.h"
#include "sdk/configuration/file_util.h"
#include "sdk/configuration/json_fields.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/i18n/i18n.h"

namespace tq::sdk::plugin {
namespace {

// The shortest decimal text of `value`, never in exponent form.
std::string PlainNumber(double value) {
  std::string s = FormatJSONNumber(value);
  if (s.find('e') == std::string::npos) return s;
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

bool ToString(const Json& v, std::string* out) {
  switch (v.type()) {
    case Json::value_t::null:
      *out = "";
      return true;
    case Json::value_t::string:
      *out = v.get<std::string>();
      return true;
    case Json::value_t::boolean:
      *out = v.get<bool>() ? "true" : "false";
      return true;
    case Json::value_t::number_integer:
      *out = std::to_string(v.get<std::int64_t>());
      return true;
    case Json::value_t::number_unsigned:
      *out = std::to_string(v.get<std::uint64_t>());
      return true;
    case Json::value_t::number_float:
      *out = PlainNumber(v.get<double>());
      return true;
    default:
      return false;
  }
}

bool ToBool(const Json& v, bool* out) {
  if (v.is_null()) {
    *out = false;
    return true;
  }
  if (v.is_boolean()) {
    *out = v.get<bool>();
    return true;
  }
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (s == t) {
      *out = true;
      return true;
    }
  }
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (s == f) {
      *out = false;
      return true;
    }
  }
  return false;
}

bool FitsInt(long double v) {
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// An integer text with optional sign whose base follows from its prefix.
bool ParseIntText(const std::string& text, int* out) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '0') {
    base = 8;
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  std::int64_t magnitude = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    if (d >= base) return false;
    magnitude = magnitude * base + d;
    if (magnitude > static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1) return false;
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (!FitsInt(static_cast<long double>(value))) return false;
  *out = static_cast<int>(value);
  return true;
}

bool ToInt(const Json& v, int* out) {
  switch (v.type()) {
    case Json::value_t::null:
      *out = 0;
      return true;
    case Json::value_t::number_integer: {
      auto n = v.get<std::int64_t>();
      if (!FitsInt(static_cast<long double>(n))) return false;
      *out = static_cast<int>(n);
      return true;
    }
    case Json::value_t::number_unsigned: {
      auto n = v.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
      *out = static_cast<int>(n);
      return true;
    }
    case Json::value_t::number_float: {
      double t = std::trunc(v.get<double>());
      if (!std::isfinite(t) || !FitsInt(t)) return false;
      *out = static_cast<int>(t);
      return true;
    }
    case Json::value_t::string:
      return ParseIntText(v.get<std::string>(), out);
    default:
      return false;
  }
}

// A decimal floating-point text: optional sign, digits with an optional fraction, and an
// optional exponent.
bool ParseFloatText(const std::string& text, double* out) {
  std::string_view s = text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != s.size()) return false;
  double value = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), value);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  *out = value;
  return true;
}

bool ToFloat(const Json& v, double* out) {
  if (v.is_null()) {
    *out = 0;
    return true;
  }
  if (v.is_number()) {
    *out = v.get<double>();
    return true;
  }
  if (v.is_string()) return ParseFloatText(v.get<std::string>(), out);
  return false;
}

Error TypeError(const std::string& key, const char* expected, const Json& value) {
  return PluginConfigTypeError{key, expected, value}.ToError();
}

// Converts every element of the list `value` with `convert`; all or nothing.
template <typename T, typename Convert>
bool ConvertList(const Json& value, std::vector<T>* out, Convert convert) {
  if (!value.is_array()) return false;
  std::vector<T> result;
  for (const auto& e : value) {
    T item{};
    if (!convert(e, &item)) return false;
    result.push_back(std::move(item));
  }
  *out = std::move(result);
  return true;
}

class FilePluginConfig : public PluginConfig {
 public:
  explicit FilePluginConfig(const std::string& path)
      : persistor_(path, /*sort_keys=*/true), lock_path_(path + ".lock") {}

  MaybeError Load() override {
    std::unique_lock<std::shared_mutex> lock(mu_);
    return LoadLocked();
  }

  MaybeError Erase(const std::string& key) override {
    std::unique_lock<std::shared_mutex> lock(mu_);
    if (MaybeError err = LoadLocked()) return err;
    data_.erase(key);
    return Save(key, std::nullopt);
  }

  std::optional<Json> Get(const std::string& key) const override {
    if (!loaded_.load(std::memory_order_acquire)) {
      std::unique_lock<std::shared_mutex> lock(mu_);
      // A store that cannot be read holds nothing; `Load`, which the run sequence calls
      // before anything reads the store, says why.
      if (const_cast<FilePluginConfig*>(this)->LoadLocked()) return std::nullopt;
    }
    std::shared_lock<std::shared_mutex> lock(mu_);
    auto it = data_.find(key);
    if (it == data_.end()) return std::nullopt;
    return it->second;
  }

  MaybeError Set(const std::string& key, const Json& value) override {
    std::unique_lock<std::shared_mutex> lock(mu_);
    if (MaybeError err = LoadLocked()) return err;
    auto it = data_.find(key);
    // A value the file already holds leaves it alone: no rewrite, no fsync.
    if (!unsaved_ && it != data_.end() && it->second == value) return std::nullopt;
    data_[key] = value;
    return Save(key, value);
  }

 private:
  // Under the exclusive lock. A failed load leaves the file untouched and the load to be
  // tried again.
  MaybeError LoadLocked() {
    if (loaded_.load(std::memory_order_relaxed)) return std::nullopt;
    if (MaybeError err = ReadOrCreate()) return err;
    loaded_.store(true, std::memory_order_release);
    return std::nullopt;
  }

  MaybeError ReadOrCreate() {
    if (!persistor_.Exists()) {
      configuration::FileLock file_lock;
      if (MaybeError err = LockFile(&file_lock)) return err;
      // Another process may have created it while this one waited.
      if (!persistor_.Exists()) return persistor_.Save(Json::object());
    }
    std::map<std::string, Json> entries;
    if (MaybeError err = Read(&entries)) return err;
    data_ = std::move(entries);
    return std::nullopt;
  }

  MaybeError LockFile(configuration::FileLock* file_lock) const {
    std::string dir = lock_path_.substr(0, lock_path_.rfind('/') + 1);
    if (!dir.empty())
      if (auto err = configuration::MakeDirAll(dir, 0700)) return err;
    return file_lock->Lock(lock_path_);
  }

  MaybeError Read(std::map<std::string, Json>* entries) const {
    Json decoded;
    MaybeError err = persistor_.Load(&decoded);
    if (!err)
      err = configuration::ExpectObject(decoded, configuration::ShownPath(persistor_.path()));
    if (err) return err;
    for (auto it = decoded.begin(); it != decoded.end(); ++it) (*entries)[it.key()] = it.value();
    return std::nullopt;
  }

  // Other processes may have changed other keys since this one read the file: under the
  // lock between processes, the file is read again and only `key` is changed in it, so
  // that concurrent commands keep each other's changes.
  MaybeError Save(const std::string& key, const std::optional<Json>& value) {
    auto fail = [](const Error& err) {
      return MakeError(i18n::T("Unable to save plugin config: ") + err.message);
    };
    configuration::FileLock file_lock;
    if (auto err = LockFile(&file_lock)) return fail(*err);
    std::map<std::string, Json> current;
    if (persistor_.Exists()) {
      if (auto err = Read(&current)) return fail(*err);
    }
    if (value)
      current[key] = *value;
    else
      current.erase(key);
    Json object = Json::object();
    for (const auto& [k, v] : current) object[k] = v;
    unsaved_ = true;
    if (auto err = persistor_.Save(object)) return fail(*err);
    unsaved_ = false;
    data_ = std::move(current);
    return std::nullopt;
  }

  configuration::DiskPersistor persistor_;
  std::string lock_path_;
  mutable std::shared_mutex mu_;
  std::atomic<bool> loaded_{false};
  std::map<std::string, Json> data_;
  bool unsaved_ = false;  // a failed save left the file behind `data_`
};

}  // namespace

std::string PluginConfigTypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "<nil>";
    case Json::value_t::string:
      return "string";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "float64";
    case Json::value_t::array:
      return "[]interface {}";
    default:
      return "map[string]interface {}";
  }
}

std::string PluginConfigTypeError::Message() const {
  return Sprintf("plugin config: invalid type of value for key '%s', expected type %s, but got %T",
                 {Key, ExpectedType, PluginConfigTypeName(Value)});
}

tq::Error PluginConfigTypeError::ToError() const {
  tq::Error e = MakeError(Message());
  e.kind = ErrorKind::kConfigType;
  return e;
}

bool PluginConfig::Exists(const std::string& key) const {
  auto v = Get(key);
  return v.has_value() && !v->is_null();
}

Json PluginConfig::GetWithDefault(const std::string& key, const Json& def) const {
  auto v = Get(key);
  if (!v.has_value() || v->is_null()) return def;
  return *v;
}

MaybeError PluginConfig::GetBool(const std::string& key, bool* out) const {
  return GetBoolWithDefault(key, false, out);
}

MaybeError PluginConfig::GetBoolWithDefault(const std::string& key, bool def, bool* out) const {
  *out = def;
  Json v = GetWithDefault(key, nullptr);
  if (v.is_null()) return std::nullopt;
  if (!ToBool(v, out)) return TypeError(key, "bool", v);
  return std::nullopt;
}

MaybeError PluginConfig::GetFloat(const std::string& key, double* out) const {
  return GetFloatWithDefault(key, 0, out);
}

MaybeError PluginConfig::GetFloatSlice(const std::string& key, std::vector<double>* out) const {
  out->clear();
  Json v = GetWithDefault(key, nullptr);
  if (v.is_null()) return std::nullopt;
  if (!ConvertList(v, out, ToFloat)) return TypeError(key, "[]float64", v);
  return std::nullopt;
}

MaybeError PluginConfig::GetFloatWithDefault(const std::string& key, double def,
                                             double* out) const {
  *out = def;
  Json v = GetWithDefault(key, nullptr);
  if (v.is_null()) return std::nullopt;
  double converted;
  if (!ToFloat(v, &converted)) return TypeError(key, "float64", v);
  *out = converted;
  return std::nullopt;
}

MaybeError PluginConfig::GetInt(const std::string& key, int* out) const {
  return GetIntWithDefault(key, 0, out);
}

MaybeError PluginConfig::GetIntSlice(const std::string& key, std::vector<int>* out) const {
  out->clear();
  Json v = GetWithDefault(key, nullptr);
  if (v.is_null()) return std::nullopt;
  if (!ConvertList(v, out, ToInt)) return TypeError(key, "[]int", v);
  return std::nullopt;
}

MaybeError PluginConfig::GetIntWithDefault(const std::string& key, int def, int* out) const {
  *out = def;
  Json v = GetWithDefault(key, nullptr);
  if (v.is_null()) return std::nullopt;
  int converted;
  if (!ToInt(v, &converted)) return TypeError(key, "int", v);
  *out = converted;
  return std::nullopt;
}

MaybeError PluginConfig::GetString(const std::string& key, std::string* out) const {
  return GetStringWithDefault(key, "", out);
}

MaybeError PluginConfig::GetStringMap(const std::string& key,
                                      std::map<std::string, Json>* out) const {
  out->clear();
  Json v = GetWithDefault(key, nullptr);
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) return TypeError(key, "map[string]interface {}", v);
  for (auto it = v.begin(); it != v.end(); ++it) (*out)[it.key()] = it.value();
  return std::nullopt;
}

MaybeError PluginConfig::GetStringMapString(const std::string& key,
                                            std::map<std::string, std::string>* out) const {
  out->clear();
  Json v = GetWithDefault(key, nullptr);
  if (v.is_null()) return std::nullopt;
  std::map<std::string, std::string> result;
  bool ok = v.is_object();
  for (auto it = v.begin(); ok && it != v.end(); ++it) ok = ToString(it.value(), &result[it.key()]);
  if (!ok) return TypeError(key, "map[string]string", v);
  *out = std::move(result);
  return std::nullopt;
}

MaybeError PluginConfig::GetStringSlice(const std::string& key,
                                        std::vector<std::string>* out) const {
  out->clear();
  Json v = GetWithDefault(key, nullptr);
  if (v.is_null()) return std::nullopt;
  if (!ConvertList(v, out, ToString)) return TypeError(key, "[]string", v);
  return std::nullopt;
}

MaybeError PluginConfig::GetStringWithDefault(const std::string& key, const std::string& def,
                                              std::string* out) const {
  *out = def;
  Json v = GetWithDefault(key, nullptr);
  if (v.is_null()) return std::nullopt;
  std::string converted;
  if (!ToString(v, &converted)) return TypeError(key, "string", v);
  *out = std::move(converted);
  return std::nullopt;
}

std::shared_ptr<PluginConfig> NewPluginConfig(const std::string& plugin_directory) {
  std::string dir = plugin_directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return std::make_shared<FilePluginConfig>(dir + "config.json");
}

}  // namespace tq::sdk::plugin
