#pragma once

#include <string>

#include "sdk/configuration/core_config/config_file.h"
#include "sdk/configuration/core_config/cv_config_data.h"

namespace tq::sdk::configuration::core_config {

/// The host configuration file and its record.
class CVConfigRepository : public ConfigFile {
 public:
  /// A repository over the file at `path`; nothing is read until first use.
  explicit CVConfigRepository(std::string path);

  /// A copy of the record, loading the file on first use.
  CVConfigData Snapshot() const;

 protected:
  Json EncodeForSave() override;
  MaybeError Decode(const Json& data) override;
  void PrepareNewFile() override;

 private:
  CVConfigData data_;
};

}  // namespace tq::sdk::configuration::core_config
