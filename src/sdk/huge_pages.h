// Large buffers about to be filled (a listing's body, its parsed form, its records) are
// better backed by huge pages: a 5 MB answer then costs a few page faults instead of
// thousands, which on a virtual machine is much of the time spent on it.
#pragma once

// Where there is no madvise (Windows) the advice is simply not given.
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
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

/// Pages of a large buffer made resident ahead of its filling, a part at a time: one call
/// per part instead of a page fault per page, which on a virtual machine costs more than
/// filling the page. Never more than a part beyond what the buffer holds, so an answer
/// that announces more than it sends costs nothing extra.
struct PagesAhead {
  const void* buffer = nullptr;  ///< the buffer `ready` counts in
  std::size_t ready = 0;         ///< bytes from its start made resident
  bool unable = false;           ///< the kernel cannot (before Linux 5.14, or no madvise)
};

/// Makes sure the pages of `data` up to `used` bytes (and a part beyond, up to `capacity`)
/// are resident, for a buffer of at least a part's room.
inline void KeepPagesAhead(PagesAhead* ahead, void* data, std::size_t used, std::size_t capacity) {
  constexpr std::size_t kPart = std::size_t{256} << 10;
  if (used <= ahead->ready && data == ahead->buffer) return;
  if (ahead->unable || capacity < kPart) return;
  if (data != ahead->buffer) *ahead = {data, 0, false};
#if defined(__linux__)
  constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, which older headers lack
  constexpr std::uintptr_t kPage = 4096;
  const std::size_t to = std::min(capacity, used + kPart);
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + ahead->ready + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (start + to) & ~(kPage - 1);
  if (end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, kPopulateWrite) != 0) {
    ahead->unable = true;
    return;
  }
  ahead->ready = to;
#else
  static_cast<void>(used);
  ahead->unable = true;
#endif
}

}  // namespace tq
