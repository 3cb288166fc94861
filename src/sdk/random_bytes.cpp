#include "sdk/random_bytes.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace tq::sdk {
namespace {

// Fills what it can; returns how many bytes it filled.
size_t FromKernel(unsigned char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = getrandom(out + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // ENOSYS on a kernel before 3.17
    done += static_cast<size_t>(n);
  }
  if (done == size) return done;
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return done;
  while (done < size) {
    ssize_t n = read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return done;
}

}  // namespace

// std::random_device is not used: the C++ runtime's reads arc4random, which only glibc
// 2.36 has.
void RandomBytes(void* out, size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  size_t done = FromKernel(bytes, size);
  uint64_t state =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<uint64_t>(getpid()) << 32);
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
