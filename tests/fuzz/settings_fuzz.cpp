// The plug-in settings file: loaded, read, changed and saved.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sdk/plugin/plugin_config.h"

namespace {

// Made on the first call and kept for the life of the process. Later inputs reuse it, while
// another fuzzing process gets a directory of its own.
const std::string& Directory() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/tq-settings-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tq::sdk::plugin;
  const std::string path = Directory() + "/config.json";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto store = NewPluginConfig(Directory());
  // A file that cannot be used ends the command with its error.
  if (store->Load()) return 0;
  {
    for (const char* key : {"region", "api-tq-endpoint", "api-version", "user-messages", "a"}) {
      std::string s;
      (void)store->Get(key);
      (void)store->GetStringWithDefault(key, "", &s);
    }
    (void)store->Set("region", "us-south");
    (void)store->Erase("api-version");
  }
  return 0;
}
