#include "sdk/configuration/core_config/config_file.h"

#include <mutex>

#include "sdk/configuration/file_util.h"

namespace tq::sdk::configuration::core_config {

ConfigFile::ConfigFile(std::string path, ErrorHandler handler)
    : persistor_(std::move(path)), handler_(std::move(handler)) {}

void ConfigFile::Report(const Error& err) const {
  if (handler_) handler_(err);
}

void ConfigFile::Load() {
  unreadable_ = false;
  if (!persistor_.Exists()) {
    PrepareNewFile();
    if (auto err = persistor_.Save(EncodeForSave())) Report(*err);
    return;
  }
  Json data;
  MaybeError err = persistor_.Load(&data);
  if (!err) {
    // The reader's own errors name the file; the decoder's name only the key.
    err = Decode(data);
    if (err) err = MakeError(ShownPath(path()) + ": " + err->message);
  }
  if (err) {
    unreadable_ = true;
    Report(*err);
  }
}

void ConfigFile::Save() {
  if (unreadable_) {
    Report(MakeError("not saving " + ShownPath(path()) + ": the file could not be read"));
    return;
  }
  if (auto err = persistor_.Save(EncodeForSave())) Report(*err);
}

// The load runs under the exclusive lock and marks itself done only when it returns: an
// error handler that throws leaves the file to be loaded again by the next use. No
// std::call_once here: a throw out of it unwinds through the C library's pthread_once.
void ConfigFile::LoadLocked() {
  if (loaded_.load(std::memory_order_relaxed)) return;
  Load();
  loaded_.store(true, std::memory_order_release);
}

void ConfigFile::Read(const std::function<void()>& read) const {
  if (!loaded_.load(std::memory_order_acquire)) {
    std::unique_lock<std::shared_mutex> lock(mu_);
    const_cast<ConfigFile*>(this)->LoadLocked();
  }
  std::shared_lock<std::shared_mutex> lock(mu_);
  read();
}

void ConfigFile::Write(const std::function<void()>& change) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  LoadLocked();
  change();
  Save();
}

void ConfigFile::Patch(const Json& changes) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  LoadLocked();
  if (unreadable_) {
    Report(MakeError("not saving " + path() + ": the file could not be read"));
    return;
  }
  Json data;
  if (!persistor_.Exists()) {
    data = EncodeForSave();
  } else if (MaybeError err = persistor_.Load(&data)) {
    Report(*err);
    return;
  }
  if (data.is_object()) {
    for (const auto& [key, value] : changes.items()) data[key] = value;
  }
  if (MaybeError err = Decode(data)) {
    Report(*err);
    return;
  }
  if (MaybeError err = persistor_.Save(data)) Report(*err);
}

}  // namespace tq::sdk::configuration::core_config
