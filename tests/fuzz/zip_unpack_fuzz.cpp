// Unpacking a downloaded cluster configuration archive: whatever the bytes, nothing may be
// written outside the destination directory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/resources/kube_config.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path base = [] {
    std::string pattern = (fs::temp_directory_path() / "tq-zip-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  const fs::path archive = base / "archive.zip";
  const fs::path destination = base / "out";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::create_directory(destination);
  (void)tq::plugin::resources::Unzip(archive.string(), destination.string(), 1 << 20);
  // Only the archive and the destination may be in the base directory afterwards.
  for (const fs::directory_entry& entry : fs::directory_iterator(base)) {
    if (entry.path() != archive && entry.path() != destination) std::abort();
  }
  if (fs::exists(base.parent_path() / "evil")) std::abort();
  std::error_code ignored;
  fs::remove_all(destination, ignored);
  return 0;
}
