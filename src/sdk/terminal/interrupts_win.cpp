#include <windows.h>

#include <cstdlib>
#include <string>

#include "sdk/outcome.h"
#include "sdk/terminal/interrupts.h"
#include "sdk/terminal/standard_output.h"

namespace tq::sdk::terminal {
namespace {

volatile LONG interrupted = 0;
volatile LONG end_at_interrupt = 0;
// Written before the handler is installed, only read by it.
std::string last_words;
// Set by an interrupt, so that a pause ends at once.
HANDLE wake = nullptr;

// The console runs this on a thread of its own.
BOOL WINAPI OnControl(DWORD event) {
  InterlockedExchange(&interrupted, 1);
  // Closing the console ends the process once this returns, so there is no waiting then.
  if (end_at_interrupt != 0 || (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)) {
    (void)WriteStandardOutput(last_words.data(), last_words.size());
    _exit(ExitStatus(Outcome::kInterrupted));
  }
  if (wake != nullptr) SetEvent(wake);
  return TRUE;
}

}  // namespace

void CatchInterrupts(const std::string& text) {
  last_words = text;
  InterlockedExchange(&interrupted, 0);
  InterlockedExchange(&end_at_interrupt, 0);
  if (wake == nullptr) wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (wake != nullptr) ResetEvent(wake);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void ReleaseInterrupts() {
  InterlockedExchange(&end_at_interrupt, 0);
  SetConsoleCtrlHandler(OnControl, FALSE);
}

bool Interrupted() {
  return interrupted != 0;
}

void Nap(std::chrono::milliseconds duration) {
  const DWORD ms = static_cast<DWORD>(duration.count());
  if (wake != nullptr) {
    WaitForSingleObject(wake, ms);
  } else {
    Sleep(ms);
  }
}

void EndAtInterrupt(bool now) {
  InterlockedExchange(&end_at_interrupt, now ? 1 : 0);
}

}  // namespace tq::sdk::terminal
