#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace tq::test {
namespace {

// Closes a descriptor once and marks it closed.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Close-on-exec is set as the pipe is created, so a child forked meanwhile by another thread
// cannot keep a write end open past its exec and hold back end-of-file. The dup2 copies in the
// child lose the flag and survive.
bool MakePipe(int fds[2]) {
  return pipe2(fds, O_CLOEXEC) == 0;
}

// Searches this process's PATH, so a PATH set in `spec.env` does not affect the lookup. An empty
// element means the current directory: "/opt/bin::/bin" tries /opt/bin, "." and /bin. A name found
// nowhere is returned unchanged for execve to try.
std::string ResolveProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // With `<=` a trailing empty element counts too: for "/bin:" the second round starts at 5, the
  // length, and tries ".".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return program;
}

// Inherited entries named in `spec.env` are dropped before the new ones are appended, so no name
// appears twice. A name in both `unset_env` and `env` ends up set.
std::vector<std::string> ChildEnvironment(const ProcessSpec& spec) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool removed = spec.env.count(name) > 0;
    for (const std::string& u : spec.unset_env) removed = removed || u == name;
    if (!removed) out.push_back(entry);
  }
  for (const auto& [name, value] : spec.env) out.push_back(name + "=" + value);
  return out;
}

// The pointers borrow from `strings`, which must stay alive and unchanged until exec; the closing
// null ends the array as execve requires.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The child side between fork and exec: only async-signal-safe calls. A negative
// `out_fd` leaves standard output closed.
[[noreturn]] void ExecChild(int in_fd, int out_fd, int err_fd, int status_fd, const char* dir,
                            int user, const char* path, char* const* argv, char* const* envp) {
  // An ignored SIGPIPE would survive exec and change how the child handles closed pipes; a
  // SIGINT ignored because the tests run as a background job would stay ignored.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  if (out_fd < 0) close(1);
  if (dup2(in_fd, 0) < 0 || (out_fd >= 0 && dup2(out_fd, 1) < 0) || dup2(err_fd, 2) < 0 ||
      (dir && chdir(dir) != 0) ||
      (user >= 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0))) {
    int e = errno;
    (void)!write(status_fd, &e, sizeof e);
    _exit(127);
  }
  execve(path, argv, envp);
  int e = errno;
  (void)!write(status_fd, &e, sizeof e);
  _exit(127);
}

// A started child: its pid and the parent's ends of its standard streams (-1 where the
// child's stream is not a pipe).
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
};

// Starts `spec` with pipes for its input, its error stream and, unless `stdout_file` names
// a file (or "-": closed), its output; the reason in `start_error` when it cannot.
Child Spawn(const ProcessSpec& spec, std::string* start_error) {
  // Writing to a child that closed its input must give EPIPE, not end the test.
  signal(SIGPIPE, SIG_IGN);

  std::string path = ResolveProgram(spec.program);
  std::vector<std::string> argv_strings{spec.program};
  argv_strings.insert(argv_strings.end(), spec.args.begin(), spec.args.end());
  std::vector<std::string> env_strings = ChildEnvironment(spec);
  std::vector<char*> argv = CStrings(argv_strings);
  std::vector<char*> envp = CStrings(env_strings);

  Child child;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
  auto close_all = [&] {
    for (int* p : {in, out, err, status}) CloseFd(p[0]), CloseFd(p[1]);
  };
  bool out_ok = true;
  if (spec.stdout_file.empty()) {
    out_ok = MakePipe(out);
  } else if (spec.stdout_file != "-") {
    out[1] = open(spec.stdout_file.c_str(), O_WRONLY | O_CLOEXEC);
    out_ok = out[1] >= 0;
  }
  if (!out_ok) {
    *start_error = "cannot open " + spec.stdout_file + ": " + std::strerror(errno);
    close_all();
    return child;
  }
  if (!MakePipe(in) || !MakePipe(err) || !MakePipe(status)) {
    *start_error = std::string("cannot create pipes: ") + std::strerror(errno);
    close_all();
    return child;
  }
  pid_t pid = fork();
  if (pid < 0) {
    *start_error = std::string("cannot fork: ") + std::strerror(errno);
    close_all();
    return child;
  }
  if (pid == 0)
    ExecChild(in[0], out[1], err[1], status[1],
              spec.working_dir.empty() ? nullptr : spec.working_dir.c_str(), spec.user,
              path.c_str(), argv.data(), envp.data());

  CloseFd(in[0]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  CloseFd(status[1]);
  int exec_errno = 0;
  ssize_t n = read(status[0], &exec_errno, sizeof exec_errno);
  CloseFd(status[0]);
  if (n == static_cast<ssize_t>(sizeof exec_errno)) {
    *start_error = "cannot run " + spec.program + ": " + std::strerror(exec_errno);
    close_all();
    waitpid(pid, nullptr, 0);
    return child;
  }
  child.pid = pid;
  std::swap(child.in, in[1]);
  std::swap(child.out, out[0]);
  std::swap(child.err, err[0]);
  return child;
}

// Waits for the child's end, killing it once `deadline` has passed (or at once when the
// result already timed out), and notes how it ended.
void Reap(pid_t pid, std::chrono::steady_clock::time_point deadline, ProcessResult* result) {
  // A child may close its output and still run on; the deadline holds for it too.
  int wstatus = 0;
  struct rusage usage {};
  for (;;) {
    pid_t done = wait4(pid, &wstatus, result->timed_out ? 0 : WNOHANG, &usage);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (done == 0 && std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      result->timed_out = true;
    } else if (done == 0) {
      usleep(2000);
    }
  }
  if (WIFEXITED(wstatus)) result->exit_status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result->signal = WTERMSIG(wstatus);
  result->max_rss_kib = usage.ru_maxrss;
}

}  // namespace

ProcessResult RunProcess(const ProcessSpec& spec) {
  ProcessResult result;
  Child child = Spawn(spec, &result.start_error);
  if (child.pid < 0) return result;
  const pid_t pid = child.pid;
  int in[2] = {-1, child.in}, out[2] = {child.out, -1}, err[2] = {child.err, -1};
  auto close_all = [&] {
    for (int* p : {in, out, err}) CloseFd(p[0]), CloseFd(p[1]);
  };

  const std::string input = spec.stdin_text.value_or("");
  size_t written = 0;
  if (input.empty())
    CloseFd(in[1]);
  else
    fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(spec.timeout_seconds);
  char buffer[65536];
  while (out[0] >= 0 || err[0] >= 0) {
    pollfd fds[3];
    int count = 0;
    if (out[0] >= 0) fds[count++] = {out[0], POLLIN, 0};
    if (err[0] >= 0) fds[count++] = {err[0], POLLIN, 0};
    if (in[1] >= 0) fds[count++] = {in[1], POLLOUT, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    int ready = poll(fds, count, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in[1]) {
        ssize_t w = write(in[1], input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
        if (written >= input.size()) CloseFd(in[1]);
        continue;
      }
      ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      std::string& sink = fds[i].fd == out[0] ? result.out : result.err;
      if (r > 0) {
        sink.append(buffer, static_cast<size_t>(r));
      } else {
        CloseFd(fds[i].fd == out[0] ? out[0] : err[0]);
      }
    }
  }
  close_all();
  Reap(pid, deadline, &result);
  return result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
  ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.env = env;
  return RunProcess(spec);
}

BackgroundProcess::BackgroundProcess(const ProcessSpec& spec) {
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(spec.timeout_seconds);
  ProcessSpec piped = spec;
  piped.stdout_file.clear();
  Child child = Spawn(piped, &result_.start_error);
  pid_ = child.pid;
  in_ = child.in;
  out_ = child.out;
  err_ = child.err;
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseFd(in_);
  CloseFd(out_);
  CloseFd(err_);
}

bool BackgroundProcess::Read(int wait_ms) {
  pollfd fds[2];
  int count = 0;
  if (out_ >= 0) fds[count++] = {out_, POLLIN, 0};
  if (err_ >= 0) fds[count++] = {err_, POLLIN, 0};
  if (count == 0) return false;
  if (poll(fds, count, wait_ms) <= 0) return true;
  char buffer[65536];
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    bool is_out = fds[i].fd == out_;
    if (r > 0) {
      (is_out ? result_.out : result_.err).append(buffer, static_cast<size_t>(r));
    } else {
      CloseFd(is_out ? out_ : err_);
    }
  }
  return true;
}

bool BackgroundProcess::AwaitOutput(const std::string& text) {
  while (result_.out.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0 || out_ < 0 || !Read(static_cast<int>(left.count()))) return false;
  }
  return true;
}

void BackgroundProcess::Type(const std::string& text) {
  size_t written = 0;
  while (in_ >= 0 && written < text.size()) {
    ssize_t w = write(in_, text.data() + written, text.size() - written);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    written += static_cast<size_t>(w);
  }
}

void BackgroundProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

ProcessResult BackgroundProcess::Finish() {
  CloseFd(in_);
  while (out_ >= 0 || err_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid_, SIGKILL);
      result_.timed_out = true;
      break;
    }
    Read(static_cast<int>(left.count()));
  }
  CloseFd(out_);
  CloseFd(err_);
  if (pid_ > 0) Reap(pid_, deadline_, &result_);
  pid_ = -1;
  return result_;
}

}  // namespace tq::test
