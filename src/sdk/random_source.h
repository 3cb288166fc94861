// The system's random source under RandomBytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tq::sdk {

/// Fills what it can of `out` from the system's random source; returns how many bytes it
/// filled.
size_t SystemRandomBytes(unsigned char* out, size_t size);

/// This process's identifier, which sets apart the fallback of processes started together.
uint64_t ProcessNumber();

}  // namespace tq::sdk
