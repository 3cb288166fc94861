#pragma once

#include <string>

#include "sdk/configuration/core_config/cf_config_data.h"
#include "sdk/configuration/core_config/config_file.h"

namespace tq::sdk::configuration::core_config {

/// The Cloud Foundry configuration file and its record. A file of another
/// "ConfigVersion" is read as an empty record.
class CFConfigRepository : public ConfigFile {
 public:
  /// A repository over the file at `path`; nothing is read until first use.
  explicit CFConfigRepository(std::string path);

  /// A copy of the record, loading the file on first use.
  CFConfigData Snapshot() const;

 protected:
  Json EncodeForSave() override;
  MaybeError Decode(const Json& data) override;
  void PrepareNewFile() override;

 private:
  CFConfigData data_;
};

}  // namespace tq::sdk::configuration::core_config
