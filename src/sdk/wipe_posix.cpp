/*
 * Clears the range with explicit_bzero, which the C library provides.
 */
#include <string.h>

#include "sdk/wipe.h"

namespace tq {

void WipeMemory(void* data, std::size_t size) {
  explicit_bzero(data, size);
}

}  // namespace tq
