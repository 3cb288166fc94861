#include "sdk/terminal/interrupts.h"

namespace tq::sdk::terminal {

bool Pause(std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + duration;
  for (;;) {
    if (Interrupted()) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return true;
    Nap(left);
  }
}

}  // namespace tq::sdk::terminal
