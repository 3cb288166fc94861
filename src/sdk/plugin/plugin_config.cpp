#include "sdk/plugin/plugin_config.h"

#include <atomic>
#include <charconv>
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
  // Wide enough for any finite double in fixed form: the largest have 309 digits before the point,
  // and the smallest need some 325 characters including their leading zeros.
  char buf[400];
  // Without a precision, `to_chars` gives the shortest digits that read back as the same value, so
  // 1e21 becomes "1000000000000000000000".
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

// Writes `out` only on success; lists and objects have no text form and fail. The null case
// matters for elements of lists and maps, where null becomes an empty text, because the readers
// handle a null entry themselves. Signed and unsigned integers have their own cases so that large
// values keep every digit instead of passing through a double.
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

Error TypeError(const std::string& key, const char* expected, const Json& value) {
  return PluginConfigTypeError{key, expected, value}.ToError();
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
    // Keeps the slash: "/p/config.json.lock" gives "/p/". Without a slash, `rfind` gives npos,
    // adding 1 wraps to 0 and the directory is empty, so none is created. The directory must exist
    // before the lock file can be made in it.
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
    // A file that no longer exists counts as empty, so the new one holds at most this key.
    if (persistor_.Exists()) {
      if (auto err = Read(&current)) return fail(*err);
    }
    if (value)
      current[key] = *value;
    else
      current.erase(key);
    Json object = Json::object();
    for (const auto& [k, v] : current) object[k] = v;
    // Raised before the write so that a failure there leaves it set; `Set` then writes again even
    // when memory already holds the same value.
    unsaved_ = true;
    if (auto err = persistor_.Save(object)) return fail(*err);
    unsaved_ = false;
    // Takes over the whole merged map, which makes other processes' changes visible to `Get` here
    // too.
    data_ = std::move(current);
    return std::nullopt;
  }

  configuration::DiskPersistor persistor_;
  std::string lock_path_;
  // Guards `data_` and `unsaved_`; mutable so that the const `Get` can lock it.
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
    // JSON has one number type, so integers are reported as float64 too: a stored 3 read as a list
    // gives "float64" as the actual type.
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
  // The kind lets callers tell a wrong type from other errors without parsing the message.
  e.kind = ErrorKind::kConfigType;
  return e;
}

MaybeError PluginConfig::GetStringWithDefault(const std::string& key, const std::string& def,
                                              std::string* out) const {
  *out = def;
  std::optional<Json> v = Get(key);
  if (!v || v->is_null()) return std::nullopt;
  std::string converted;
  if (!ToString(*v, &converted)) return TypeError(key, "string", *v);
  *out = std::move(converted);
  return std::nullopt;
}

std::shared_ptr<PluginConfig> NewPluginConfig(const std::string& plugin_directory) {
  std::string dir = plugin_directory;
  // An empty directory gets no slash, which leaves the relative path "config.json" rather than one
  // in the root directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return std::make_shared<FilePluginConfig>(dir + "config.json");
}

}  // namespace tq::sdk::plugin
