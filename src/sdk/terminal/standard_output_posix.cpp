/*
 * The POSIX side of standard output: fills closed standard descriptors at start-up and writes with
 * retries until all bytes are out or a real error occurs.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "sdk/terminal/standard_output.h"

namespace tq::sdk::terminal {

bool ReserveStandardDescriptors() {
  bool stdout_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) stdout_closed = true;
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    // open takes the lowest free number, which is normally fd itself as the lower ones are already
    // filled; otherwise the descriptor is moved there.
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  return stdout_closed;
}

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

int WriteStandardOutput(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, data, size);
    if (n >= 0) {
      // A write may take only part of the data; the loop goes on with the rest.
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A reader of a non-blocking pipe is only slow.
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      // The result is not needed: the next write reports any error.
      poll(&ready, 1, -1);
      continue;
    }
    return errno;
  }
  return 0;
}

}  // namespace tq::sdk::terminal
