#include "sdk/configuration/core_config/config_file.h"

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
  if (!err) err = Decode(data);
  if (err) {
    unreadable_ = true;
    Report(*err);
  }
}

void ConfigFile::Save() {
  if (unreadable_) {
    Report(MakeError("not saving " + path() + ": the file could not be read"));
    return;
  }
  if (auto err = persistor_.Save(EncodeForSave())) Report(*err);
}

void ConfigFile::Read(const std::function<void()>& read) const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  // Readers share the lock, so the once-flag keeps the load to one of them.
  std::call_once(once_, [this] { const_cast<ConfigFile*>(this)->Load(); });
  read();
}

void ConfigFile::Write(const std::function<void()>& change) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  std::call_once(once_, [this] { Load(); });
  change();
  Save();
}

}  // namespace tq::sdk::configuration::core_config
