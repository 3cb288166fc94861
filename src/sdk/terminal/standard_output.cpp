/*
 * Replaces the buffer of std::cout with one that hands its bytes to WriteStandardOutput and
 * remembers the first error. Full buffers, flushes and large writes all pass through Drain and
 * WriteAll, which refuses everything once error_ is set. Finish must come after the last output,
 * or later failures go unreported.
 */
#include "sdk/terminal/standard_output.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace tq::sdk::terminal {

// Descriptor 1 may by now lead to /dev/null, which accepts everything, so the error is set in
// advance.
StandardOutput::StandardOutput(bool closed) : error_(closed ? EBADF : 0) {
  setp(buffer_, buffer_ + sizeof buffer_);
  previous_ = std::cout.rdbuf(this);
}

StandardOutput::~StandardOutput() {
  Drain();
  // std::cout outlives this object and must not keep pointing at it.
  std::cout.rdbuf(previous_);
}

int StandardOutput::Finish() {
  Drain();
  return error_;
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  // An eof argument asks only for a flush, so success is reported without storing a character.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize StandardOutput::xsputn(const char* data, std::streamsize size) {
  if (size <= epptr() - pptr()) {
    std::memcpy(pptr(), data, static_cast<std::size_t>(size));
    pbump(static_cast<int>(size));
    return size;
  }
  // Buffered bytes go first to keep the order. With 16000 bytes buffered, 384 are free, so a write
  // of 500 drains the buffer and then bypasses it.
  if (!Drain() || !WriteAll(data, static_cast<std::size_t>(size))) return 0;
  return size;
}

int StandardOutput::sync() {
  return Drain() ? 0 : -1;
}

// After a failed write the rest of the output is dropped: it could only fail again or
// arrive with a hole in it.
bool StandardOutput::Drain() {
  const char* data = pbase();
  std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_, buffer_ + sizeof buffer_);
  return WriteAll(data, size);
}

bool StandardOutput::WriteAll(const char* data, std::size_t size) {
  if (error_ != 0) return false;
  error_ = WriteStandardOutput(data, size);
  return error_ == 0;
}

}  // namespace tq::sdk::terminal
