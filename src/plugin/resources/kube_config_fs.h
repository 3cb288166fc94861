// The file-system steps of storing a cluster configuration that differ between platforms:
// unique temporary names, the swap of a new configuration directory for the old one, and
// the removal of what interrupted runs left behind, and the creation and renaming of the
// files themselves.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "sdk/error.h"

namespace tq::plugin::resources {

/// Creates an empty file private to the user, named `prefix`, six random characters and
/// `suffix`, in `dir`; no other run can be given the same name. Its path goes to `*path`.
MaybeError CreateUniqueFile(const std::string& dir, const std::string& prefix,
                            const std::string& suffix, std::string* path);

/// Creates a directory private to the user, named `prefix` and six random characters, in
/// `dir`. Its path goes to `*path`.
MaybeError CreateUniqueDirectory(const std::string& dir, const std::string& prefix,
                                 std::string* path);

/// Puts the directory `from` at `to` so that `to` holds its old or its new content at every
/// instant: an existing `to` is exchanged with `from` in one step. Where the system cannot
/// exchange, the old `to` is first moved to `aside` and `from` then moved in. `*old`
/// receives where the previous content now is (to be removed by the caller), or "" when
/// there was none. Errors: "remove <to>: <reason>" when the old one could not be moved
/// aside, and "Unable to extract config archive to desired location: <to>" (the old one is
/// then back in place).
MaybeError ReplaceDirectory(const std::string& from, const std::string& to,
                            const std::string& aside, std::string* old);

/// Removes from `dir` the entries that `ours` claims (by name, and whether the entry is a
/// directory) which belong to the user and were last changed more than a minute ago: a
/// younger one may belong to a run still going on. Failures are ignored.
void RemoveStaleLeftovers(const std::string& dir,
                          const std::function<bool(const std::string& name, bool directory)>& ours);

/// Creates or truncates the file at `path` for writing, with the permission bits `mode`
/// (Windows: the folder's access rules), never through a symbolic link planted there, and
/// not inherited by children. The descriptor, or -1 with `errno` set.
int OpenPrivateFile(const std::string& path, mode_t mode);

/// Creates the file `path`, empty and private to the user, only when nothing has that name
/// (a symbolic link included); 0, EEXIST when something has, or another `errno` value.
int CreateExclusiveFile(const std::string& path);

/// Renames `from` to `to`, replacing a file there; 0 or an `errno` value.
int RenameOver(const std::string& from, const std::string& to);

/// Exchanges two paths in one step; 0 or an `errno` value (ENOSYS where the system has no
/// such step, as on Windows).
int ExchangePaths(const std::string& a, const std::string& b);

/// Whether anything, a dangling link included, has the name `path`.
bool PathExists(const std::string& path);

/// The error "<op> <path>: <reason>" for the `errno` value `err`.
Error FileSystemError(const char* op, const std::string& path, int err);

/// For tests: the one-step exchange of `ReplaceDirectory` fails with `error` as if the
/// system refused it (0 lets it work again).
void SetExchangeErrorForTesting(int error);

}  // namespace tq::plugin::resources
