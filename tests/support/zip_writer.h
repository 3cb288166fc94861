// Small zip archives built in memory, for tests that feed archives of their own choosing
// (hostile ones included) to the code that unpacks them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tq::test {

struct ZipEntry {
  std::string name;  ///< as stored: "dir/", "dir/file", "../x", "/abs", ...
  std::string content;
  /// Unix file type and permission bits recorded for the entry (0100644 a file, 0120777 a
  /// symbolic link whose target is `content`); 0 records none.
  uint32_t mode = 0100644;
};

/// The entries as a zip archive, stored without compression, in the order given.
std::string MakeZip(const std::vector<ZipEntry>& entries);

/// `bytes` in Base64 with the URL-safe alphabet and no padding.
std::string EncodeBase64URL(const std::string& bytes);

}  // namespace tq::test
