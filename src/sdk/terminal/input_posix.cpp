#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sdk/outcome.h"
#include "sdk/terminal/input.h"

namespace tq::sdk::terminal {
namespace {

// What the signal handler needs to put the terminal back; written before the handlers
// are installed, read only by them.
int saved_fd = -1;
struct termios saved_mode;

void RestoreAndExit(int) {
  tcsetattr(saved_fd, TCSANOW, &saved_mode);
  _exit(ExitStatus(Outcome::kInterrupted));
}

struct sigaction old_int, old_term;

}  // namespace

bool IsTerminal(int fd) {
  return fd >= 0 && isatty(fd) == 1;
}

// A terminal here hands over the bytes typed, which the stream reads as they are.
ConsoleRead ReadConsoleLine(int, std::string*) {
  return ConsoleRead::kNotConsole;
}

MaybeError SilenceEcho(int fd) {
  struct termios mode;
  if (tcgetattr(fd, &mode) != 0) return MakeError(std::strerror(errno));

  saved_fd = fd;
  saved_mode = mode;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = RestoreAndExit;
  sigemptyset(&action.sa_mask);
  // Installed before echo goes off, so neither signal can end the process with the terminal left
  // silent.
  sigaction(SIGINT, &action, &old_int);
  sigaction(SIGTERM, &action, &old_term);

  struct termios quiet = mode;
  quiet.c_lflag &= ~ECHO;
  quiet.c_lflag |= ICANON | ISIG;
  quiet.c_iflag |= ICRNL;
  if (tcsetattr(fd, TCSANOW, &quiet) != 0) {
    // Taken first, because the sigaction calls may change errno.
    MaybeError err = MakeError(std::strerror(errno));
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    return err;
  }
  return std::nullopt;
}

void RestoreEcho(int fd) {
  // The mode goes back before the handlers, so a signal in between still restores the terminal.
  tcsetattr(fd, TCSANOW, &saved_mode);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
}

}  // namespace tq::sdk::terminal
