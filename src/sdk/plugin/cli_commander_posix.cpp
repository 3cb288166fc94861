#include "sdk/plugin/cli_commander_posix.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "sdk/plugin/cli_commander.h"

extern char** environ;

namespace tq::sdk::plugin {

namespace {

std::string StartError(const std::string& name, int error) {
  return name + ": " + strerror(error);
}

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Reads both pipes until the child has closed them, keeping at most `limit` bytes of
// each; reading on past the limit keeps the child from blocking on a full pipe.
void Drain(int out_fd, int err_fd, size_t limit, CliResult* result) {
  int fds[2] = {out_fd, err_fd};
  std::string* sinks[2] = {&result->out, &result->err};
  char buffer[65536];
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd polled[2];
    for (int i = 0; i < 2; ++i) polled[i] = pollfd{fds[i], POLLIN, 0};
    if (poll(polled, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || polled[i].revents == 0) continue;
      ssize_t n = read(fds[i], buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        CloseFd(&fds[i]);
        continue;
      }
      size_t room = limit - std::min(limit, sinks[i]->size());
      size_t kept = std::min(room, static_cast<size_t>(n));
      sinks[i]->append(buffer, kept);
      if (kept < static_cast<size_t>(n)) result->truncated = true;
    }
  }
  CloseFd(&fds[0]);
  CloseFd(&fds[1]);
}

void Wait(pid_t pid, CliResult* result) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return;  // nothing left to wait for; the result says -1
  }
  if (WIFEXITED(status)) result->exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result->signal = WTERMSIG(status);
}

using AddCloseFrom = int (*)(posix_spawn_file_actions_t*, int);

// glibc 2.34 and later; looked up so that the executable also starts on older ones.
AddCloseFrom FindAddCloseFrom() {
  static AddCloseFrom add = reinterpret_cast<AddCloseFrom>(
      dlsym(RTLD_DEFAULT, "posix_spawn_file_actions_addclosefrom_np"));
  return add;
}

}  // namespace

void MarkDescriptorsCloseOnExec(int from) {
  auto mark = [](int fd) {
    int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  };
  if (DIR* dir = opendir("/proc/self/fd")) {
    int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
      char* end = nullptr;
      long fd = strtol(entry->d_name, &end, 10);
      if (end != entry->d_name && *end == '\0' && fd >= from && fd != own) {
        mark(static_cast<int>(fd));
      }
    }
    closedir(dir);
    return;
  }
  rlimit limit{};
  long last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                  ? static_cast<long>(limit.rlim_cur)
                  : 65536;
  for (long fd = from; fd < std::min(last, 65536L); ++fd) mark(static_cast<int>(fd));
}

std::string SignalDescription(int signal) {
  return strsignal(signal);
}

CliResult RunCliProgram(const std::string& name, const std::vector<std::string>& args,
                        size_t limit) {
  CliResult result;
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    result.start_error = StartError(name, errno);
    for (int* fd : {&out_pipe[0], &out_pipe[1], &err_pipe[0], &err_pipe[1]}) CloseFd(fd);
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // Also descriptors opened elsewhere without close-on-exec (libraries, the trace file).
  // Where the C library cannot close them in the child, they are marked here: this
  // process starts no program any other way.
  if (AddCloseFrom add_close_from = FindAddCloseFrom()) {
    add_close_from(&actions, 3);
  } else {
    MarkDescriptorsCloseOnExec(3);
  }

  // The child starts with default signal handling and no blocked signals, whatever this
  // process has set up for itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(name.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, name.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  CloseFd(&out_pipe[1]);
  CloseFd(&err_pipe[1]);
  if (spawned != 0) {
    result.start_error = StartError(name, spawned);
    CloseFd(&out_pipe[0]);
    CloseFd(&err_pipe[0]);
    return result;
  }

  Drain(out_pipe[0], err_pipe[0], limit, &result);
  Wait(pid, &result);
  return result;
}

}  // namespace tq::sdk::plugin
