/*
 * Binds the host configuration record to the ConfigFile base, which reaches data_ through the
 * overrides and the callbacks passed to Read and Write.
 */
#include "sdk/configuration/core_config/cv_config_repository.h"

namespace tq::sdk::configuration::core_config {

CVConfigRepository::CVConfigRepository(std::string path, ErrorHandler handler)
    : ConfigFile(std::move(path), std::move(handler)), data_(NewCVConfigData()) {}

CVConfigData CVConfigRepository::Snapshot() const {
  CVConfigData copy;
  Read([&] { copy = data_; });
  return copy;
}

void CVConfigRepository::Update(const std::function<void(CVConfigData&)>& change) {
  Write([&] { change(data_); });
}

Json CVConfigRepository::EncodeForSave() {
  return ToJson(data_);
}

MaybeError CVConfigRepository::Decode(const Json& data) {
  // Decodes over the current record, so keys absent from the file keep the values already in
  // data_.
  return FromJson(data, &data_);
}

void CVConfigRepository::PrepareNewFile() {
  data_.PluginRepos = DefaultCVPluginRepos();
}

}  // namespace tq::sdk::configuration::core_config
