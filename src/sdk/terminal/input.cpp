#include "sdk/terminal/input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tq::sdk::terminal {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What the signal handler needs to put the terminal back; written before the handlers
// are installed, read only by them.
int saved_fd = -1;
struct termios saved_mode;

void RestoreAndExit(int) {
  tcsetattr(saved_fd, TCSANOW, &saved_mode);
  _exit(2);
}

// Reads bytes up to a line feed; false when the input ended or failed before it. A line
// cut short by the end of the input is dropped: a terminal closed half-way through "y"
// must not count as an answer.
bool ReadRawLine(std::istream& in, std::string* out) {
  out->clear();
  char c;
  while (in.get(c)) {
    if (c == '\n') return true;
    *out += c;
  }
  out->clear();
  return false;
}

Error StreamError(std::istream& in) {
  if (in.eof()) return ErrEndOfInput();
  return MakeError("read error");
}

}  // namespace

const Error& ErrEndOfInput() {
  static const Error err = MakeError("EOF");
  return err;
}

bool IsTerminal(int fd) {
  return fd >= 0 && isatty(fd) == 1;
}

MaybeError ReadLine(std::istream& in, std::string* out) {
  std::string line;
  if (!ReadRawLine(in, &line)) return StreamError(in);
  size_t begin = 0, end = line.size();
  while (begin < end && IsSpace(line[begin])) ++begin;
  while (end > begin && IsSpace(line[end - 1])) --end;
  *out = line.substr(begin, end - begin);
  return std::nullopt;
}

MaybeError ReadPassword(int fd, std::istream& in, std::string* out) {
  struct termios mode;
  if (tcgetattr(fd, &mode) != 0) return MakeError(std::strerror(errno));

  saved_fd = fd;
  saved_mode = mode;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = RestoreAndExit;
  sigemptyset(&action.sa_mask);
  struct sigaction old_int, old_term;
  sigaction(SIGINT, &action, &old_int);
  sigaction(SIGTERM, &action, &old_term);

  struct termios quiet = mode;
  quiet.c_lflag &= ~ECHO;
  quiet.c_lflag |= ICANON | ISIG;
  quiet.c_iflag |= ICRNL;
  MaybeError result;
  if (tcsetattr(fd, TCSANOW, &quiet) != 0) {
    result = MakeError(std::strerror(errno));
  } else {
    std::string line;
    if (ReadRawLine(in, &line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      *out = line;
    } else {
      result = StreamError(in);
    }
    tcsetattr(fd, TCSANOW, &mode);
  }

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  return result;
}

}  // namespace tq::sdk::terminal
