/*
 * Supplies system random bytes through BCryptGenRandom, and the process identifier.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>

#include "sdk/random_source.h"

namespace tq::sdk {

size_t SystemRandomBytes(unsigned char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    // ULONG has 32 bits, so a larger size_t would be cut; 3 GiB takes three rounds of 1 GiB.
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(size - done, 1u << 30));
    if (!BCRYPT_SUCCESS(
            BCryptGenRandom(nullptr, out + done, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      break;
    done += chunk;
  }
  return done;
}

uint64_t ProcessNumber() {
  return static_cast<uint64_t>(GetCurrentProcessId());
}

}  // namespace tq::sdk
