#include "sdk/random_bytes.h"

#include <chrono>

#include "sdk/random_source.h"

namespace tq::sdk {

// std::random_device is not used: the C++ runtime's reads arc4random, which only glibc
// 2.36 has.
void RandomBytes(void* out, size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  size_t done = SystemRandomBytes(bytes, size);
  uint64_t state =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (ProcessNumber() << 32);
  for (; done < size; ++done) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    bytes[done] = static_cast<unsigned char>(state >> 56);
  }
}

uint32_t RandomBelow(uint32_t bound) {
  uint64_t value = 0;
  RandomBytes(&value, sizeof value);
  return static_cast<uint32_t>(value % bound);
}

}  // namespace tq::sdk
