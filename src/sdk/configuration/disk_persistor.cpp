#include "sdk/configuration/disk_persistor.h"

#include <sys/stat.h>

#include <cerrno>

#include "sdk/configuration/atomic_file.h"
#include "sdk/configuration/file_util.h"
#include "sdk/encoding/json_parse.h"

namespace tq::sdk::configuration {
namespace {

std::string DirOf(const std::string& path) {
  // "a/b.json" gives "a", "b.json" gives "." and "/b.json" gives "/", so the result is never
  // empty.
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
  if (errno != ENOENT && errno != ENOTDIR) return true;
  // stat follows links and reports a dangling one as missing, so the link itself needs this
  // separate check.
  return IsDanglingSymlink(path_);
}

MaybeError DiskPersistor::Load(Json* out) const {
  if (auto err = MakeDirAll(DirOf(path_), 0700)) return err;
  std::string text;
  if (auto err = ReadRegularFile(path_, kMaxConfigFileBytes, &text)) return err;
  return ParseJSON(text, out, ShownPath(path_));
}

MaybeError DiskPersistor::Save(const Json& data) const {
  if (auto err = MakeDirAll(DirOf(path_), 0700)) return err;
  JSONStyle style;
  style.indent = "  ";
  style.sort_keys = sort_keys_;
  std::string text = EncodeJSONLimited(data, style, kMaxConfigFileBytes);
  if (text.size() > kMaxConfigFileBytes) {
    return MakeError("not saving " + ShownPath(path_) + ": its text would be larger than " +
                     std::to_string(kMaxConfigFileBytes / 1024) + " KiB");
  }
  return WriteFileAtomic(path_, text, 0600);
}

}  // namespace tq::sdk::configuration
