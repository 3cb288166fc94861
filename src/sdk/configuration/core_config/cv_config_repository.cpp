#include "sdk/configuration/core_config/cv_config_repository.h"

namespace tq::sdk::configuration::core_config {

CVConfigRepository::CVConfigRepository(std::string path)
    : ConfigFile(std::move(path)), data_(NewCVConfigData()) {}

CVConfigData CVConfigRepository::Snapshot() const {
  CVConfigData copy;
  Read([&] { copy = data_; });
  return copy;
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
