#include "sdk/configuration/disk_persistor.h"

#include <sys/stat.h>

#include <cerrno>

#include "sdk/configuration/atomic_file.h"
#include "sdk/configuration/file_util.h"

namespace tq::sdk::configuration {
namespace {

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

DiskPersistor::DiskPersistor(std::string path, bool sort_keys)
    : path_(std::move(path)), sort_keys_(sort_keys) {}

bool DiskPersistor::Exists() const {
  struct stat st;
  if (stat(path_.c_str(), &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

MaybeError DiskPersistor::Load(Json* out) const {
  if (auto err = MakeDirAll(DirOf(path_), 0700)) return err;
  std::string text;
  if (auto err = ReadFile(path_, &text)) return err;
  return DecodeJSON(text, out);
}

MaybeError DiskPersistor::Save(const Json& data) const {
  if (auto err = MakeDirAll(DirOf(path_), 0700)) return err;
  JSONStyle style;
  style.indent = "  ";
  style.sort_keys = sort_keys_;
  return WriteFileAtomic(path_, EncodeJSON(data, style), 0600);
}

MaybeError DecodeJSON(const std::string& text, Json* out) {
  try {
    *out = Json::parse(text);
  } catch (const Json::exception& e) {
    // Drop the library's "[json.exception.parse_error.101] " tag; users see the rest.
    std::string message = e.what();
    if (!message.empty() && message[0] == '[') {
      size_t end = message.find("] ");
      if (end != std::string::npos) message.erase(0, end + 2);
    }
    return MakeError(message);
  }
  return std::nullopt;
}

}  // namespace tq::sdk::configuration
