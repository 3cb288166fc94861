// Random bytes from the kernel, for names and boundaries that must not repeat.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tq::sdk {

/// Fills `out` with `size` random bytes from the system (getrandom, else /dev/urandom;
/// BCryptGenRandom on Windows), else a mix of the
/// clock and the process identifier (never fails).
void RandomBytes(void* out, size_t size);

/// A random whole number from 0 to `bound` - 1 (`bound` > 0).
uint32_t RandomBelow(uint32_t bound);

}  // namespace tq::sdk
