#include "sdk/configuration/core_config/config_file.h"

#include <mutex>

#include "sdk/configuration/file_util.h"

namespace tq::sdk::configuration::core_config {

ConfigFile::ConfigFile(std::string path) : persistor_(std::move(path)) {}

MaybeError ConfigFile::ReadFile() {
  if (!persistor_.Exists()) {
    PrepareNewFile();
    return persistor_.Save(EncodeForSave());
  }
  Json data;
  if (MaybeError err = persistor_.Load(&data)) return err;
  // The reader's own errors name the file; the decoder's name only the key.
  if (MaybeError err = Decode(data)) return MakeError(ShownPath(path()) + ": " + err->message);
  return std::nullopt;
}

// Under the exclusive lock. No std::call_once: the guard is this flag and the lock.
void ConfigFile::LoadLocked() const {
  if (loaded_.load(std::memory_order_relaxed)) return;
  load_error_ = const_cast<ConfigFile*>(this)->ReadFile();
  loaded_.store(true, std::memory_order_release);
}

MaybeError ConfigFile::Load() const {
  if (!loaded_.load(std::memory_order_acquire)) {
    std::unique_lock<std::shared_mutex> lock(mu_);
    LoadLocked();
  }
  std::shared_lock<std::shared_mutex> lock(mu_);
  return load_error_;
}

void ConfigFile::Read(const std::function<void()>& read) const {
  // A file that could not be read answers with the record's defaults; `Load` says why.
  (void)Load();
  std::shared_lock<std::shared_mutex> lock(mu_);
  read();
}

MaybeError ConfigFile::Patch(const Json& changes) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  LoadLocked();
  if (load_error_) return MakeError("not saving " + path() + ": the file could not be read");
  Json data;
  if (!persistor_.Exists()) {
    data = EncodeForSave();
  } else if (MaybeError err = persistor_.Load(&data)) {
    return err;
  }
  if (data.is_object()) {
    for (const auto& [key, value] : changes.items()) data[key] = value;
  }
  if (MaybeError err = Decode(data)) return err;
  return persistor_.Save(data);
}

}  // namespace tq::sdk::configuration::core_config
