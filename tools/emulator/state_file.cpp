/*
 * Keeps the emulator's state on disk as one JSON document. Saving encodes the state and hands the
 * text to WriteFileSafely, which swaps in a finished file by rename. Loading reverses this through
 * StateFromJSON and sets the found flag only after decoding succeeds.
 */
#include "emulator/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tq::emulator {
namespace {

Error SystemError(const std::string& op, const std::string& path, int errno_value) {
  return MakeError(op + " " + path + ": " + std::strerror(errno_value));
}

// A bare "state.json" gives ".", "/state.json" gives "/", and "/var/x/state.json" gives "/var/x".
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

MaybeError WriteFileSafely(const std::string& path, std::string_view data, mode_t mode) {
  // The process id keeps two processes from writing the same temporary file, and staying beside
  // the target keeps the rename within one directory.
  std::string tmp = path + ".tmp-" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return SystemError("open", tmp, errno);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first because close and unlink may overwrite errno.
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return SystemError("write", tmp, err);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return SystemError("fsync", tmp, err);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return SystemError("close", tmp, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return SystemError("rename", tmp, err);
  }
  // The rename itself is only durable once the directory is flushed as well.
  int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

MaybeError LoadStateFile(const std::string& path, State* state, bool* found) {
  *found = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A first run has no file yet, so this is success with found still false.
    if (errno == ENOENT) return std::nullopt;
    return SystemError("open", path, errno);
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return SystemError("read", path, errno);
  // With exceptions turned off, bad input, including an empty file, comes back as a discarded
  // value.
  Json json = Json::parse(text.str(), nullptr, false);
  if (json.is_discarded()) return MakeError("state file " + path + " is not valid JSON");
  if (MaybeError err = StateFromJSON(json, state)) {
    err->message = path + ": " + err->message;
    return err;
  }
  *found = true;
  return std::nullopt;
}

MaybeError SaveStateFile(const std::string& path, const State& state) {
  return WriteFileSafely(path, EncodeJSON(StateToJSON(state)), 0600);
}

}  // namespace tq::emulator
