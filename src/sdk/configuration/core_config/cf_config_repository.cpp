#include "sdk/configuration/core_config/cf_config_repository.h"

namespace tq::sdk::configuration::core_config {

CFConfigRepository::CFConfigRepository(std::string path)
    : ConfigFile(std::move(path)), data_(NewCFConfigData()) {}

CFConfigData CFConfigRepository::Snapshot() const {
  CFConfigData copy;
  Read([&] { copy = data_; });
  return copy;
}

Json CFConfigRepository::EncodeForSave() {
  // Stamped at each save, since a fresh record holds 0 and would be discarded on the next load.
  data_.ConfigVersion = kCFConfigVersion;
  return ToJson(data_);
}

MaybeError CFConfigRepository::Decode(const Json& data) {
  CFConfigData decoded = data_;
  if (auto err = FromJson(data, &decoded)) return err;
  // Another version, such as 2, yields a fresh record without an error, so the next Update
  // overwrites that file as version 3.
  data_ = decoded.ConfigVersion == kCFConfigVersion ? std::move(decoded) : NewCFConfigData();
  return std::nullopt;
}

void CFConfigRepository::PrepareNewFile() {
  data_.PluginRepos = DefaultCFPluginRepos();
}

}  // namespace tq::sdk::configuration::core_config
