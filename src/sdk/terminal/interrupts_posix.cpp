#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sdk/outcome.h"
#include "sdk/terminal/interrupts.h"

namespace tq::sdk::terminal {
namespace {

volatile sig_atomic_t interrupted = 0;
volatile sig_atomic_t end_at_interrupt = 0;
// Written before the handlers are installed, only read by them.
std::string last_words;
const char* words = nullptr;
size_t words_size = 0;
// A byte in this pipe wakes a pause, whenever the interrupt comes.
int wake[2] = {-1, -1};
bool catching_int = false;
struct sigaction int_before, term_before;

void OnInterrupt(int) {
  const int saved = errno;
  interrupted = 1;
  if (end_at_interrupt) {
    const char* p = words;
    size_t left = words_size;
    while (left > 0) {
      ssize_t n = write(STDOUT_FILENO, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    _exit(ExitStatus(Outcome::kInterrupted));
  }
  if (wake[1] >= 0) (void)!write(wake[1], "x", 1);
  errno = saved;
}

}  // namespace

void CatchInterrupts(const std::string& text) {
  last_words = text;
  words = last_words.data();
  words_size = last_words.size();
  interrupted = 0;
  end_at_interrupt = 0;
  if (wake[0] < 0 && pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
  char drained[64];
  while (wake[0] >= 0 && read(wake[0], drained, sizeof drained) > 0) {
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, nullptr, &int_before);
  catching_int = int_before.sa_handler != SIG_IGN;
  if (catching_int) sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, &term_before);
}

void ReleaseInterrupts() {
  end_at_interrupt = 0;
  if (catching_int) sigaction(SIGINT, &int_before, nullptr);
  sigaction(SIGTERM, &term_before, nullptr);
  catching_int = false;
}

bool Interrupted() {
  return interrupted != 0;
}

void Nap(std::chrono::milliseconds duration) {
  pollfd ready{wake[0], POLLIN, 0};
  (void)poll(&ready, wake[0] >= 0 ? 1 : 0, static_cast<int>(duration.count()));
}

void EndAtInterrupt(bool now) {
  end_at_interrupt = now ? 1 : 0;
}

}  // namespace tq::sdk::terminal
