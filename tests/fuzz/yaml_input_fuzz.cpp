// The YAML input file of cluster-create and worker-add.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/commands/yaml_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tq::plugin::commands::YamlConfig config;
  (void)tq::plugin::commands::ParseYamlConfig(
      std::string(reinterpret_cast<const char*>(data), size), &config);
  return 0;
}
