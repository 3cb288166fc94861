#include "plugin/resources/kube_config_fs.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "sdk/configuration/file_util.h"
#include "sdk/encoding/sprintf.h"

namespace tq::plugin::resources {
namespace {

std::atomic<int> exchange_error_for_testing{0};

int Exchange(const std::string& a, const std::string& b) {
  if (int forced = exchange_error_for_testing.load()) return forced;
  return ExchangePaths(a, b);
}

}  // namespace

Error FileSystemError(const char* op, const std::string& path, int err) {
  return MakeError(
      Sprintf("%s %s: %s", {op, sdk::configuration::ShownPath(path), std::strerror(err)}));
}

MaybeError ReplaceDirectory(const std::string& from, const std::string& to,
                            const std::string& aside, std::string* old) {
  old->clear();
  const Error unable =
      MakeError(Sprintf("Unable to extract config archive to desired location: %s", {to}));
  // A missing target is treated like an exchange that failed with ENOENT, which also covers one
  // that vanishes after the check; both go on to a plain rename.
  int err = PathExists(to) ? Exchange(from, to) : ENOENT;
  if (err == 0) {
    *old = from;
    return std::nullopt;
  }
  if (err == ENOENT) {
    int renamed = RenameOver(from, to);
    if (renamed == 0) return std::nullopt;
    // Another run put its copy there meanwhile: take its place in one step after all.
    if ((renamed != EEXIST && renamed != ENOTEMPTY) || Exchange(from, to) != 0) return unable;
    *old = from;
    return std::nullopt;
  }
  if (err != EINVAL && err != ENOSYS) return unable;

  // Without the exchange the old configuration is briefly away.
  int aside_error = RenameOver(to, aside);
  bool moved = aside_error == 0;
  // ENOENT is let through as nothing to set aside: moved stays false and there is nothing to
  // restore later.
  if (!moved && aside_error != ENOENT) return FileSystemError("remove", to, aside_error);
  if (RenameOver(from, to) != 0) {
    if (moved) RenameOver(aside, to);
    return unable;
  }
  if (moved) *old = aside;
  return std::nullopt;
}

void SetExchangeErrorForTesting(int error) {
  exchange_error_for_testing.store(error);
}

}  // namespace tq::plugin::resources
