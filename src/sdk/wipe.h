// Clearing memory that held a secret, in a way the compiler cannot leave out as a dead store.
#pragma once

#include <cstddef>

namespace tq {

void WipeMemory(void* data, std::size_t size);

}  // namespace tq
