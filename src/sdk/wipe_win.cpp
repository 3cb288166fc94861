/*
 * Clears the range with SecureZeroMemory, which the Windows headers provide.
 */
#include <windows.h>

#include "sdk/wipe.h"

namespace tq {

void WipeMemory(void* data, std::size_t size) {
  SecureZeroMemory(data, size);
}

}  // namespace tq
