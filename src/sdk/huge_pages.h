// Large buffers about to be filled (a listing's body, its parsed form, its records) are
// better backed by huge pages: a 5 MB answer then costs a few page faults instead of
// thousands, which on a virtual machine is much of the time spent on it.
#pragma once

// Where there is no madvise (Windows) the advice is simply not given.
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <cstddef>
#include <cstdint>

namespace tq {

/// Asks the kernel to back the whole 2 MiB pages inside [data, data + size) with huge
/// pages. Does nothing for a smaller range or where the kernel cannot.
inline void AdviseHugePages(const void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (start + size) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

}  // namespace tq
