// Standard output whose write errors are kept for the end of the process.
#pragma once

#include <cstddef>
#include <streambuf>

namespace tq::sdk::terminal {

/// Puts /dev/null on those of the descriptors 0 to 2 that are closed, so that no file or
/// connection opened later takes their number and receives the output meant for them.
/// Returns whether standard output (descriptor 1) was closed. On Windows it also puts
/// descriptors 1 and 2 in binary mode.
bool ReserveStandardDescriptors();

/// Whether standard output is a terminal (a console on Windows).
bool StandardOutputIsTerminal();

/// Writes all of `data` to standard output, waiting while a non-blocking reader is slow;
/// the errno of a failed write, else 0. On a Windows console without virtual-terminal
/// mode the ANSI colour sequences are rendered as console colours.
int WriteStandardOutput(const char* data, std::size_t size);

/// The buffer of `std::cout` while it lives: writes go straight to descriptor 1 and the
/// first failed write is kept, so that the process can tell that output was lost.
class StandardOutput : public std::streambuf {
 public:
  /// `closed`: descriptor 1 was closed at start-up; every write fails as on a closed one.
  explicit StandardOutput(bool closed);
  ~StandardOutput() override;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  /// Writes what is buffered; the errno of the first failed write, or 0.
  int Finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  bool Drain();
  bool WriteAll(const char* data, std::size_t size);

  char buffer_[16384];
  int error_ = 0;
  std::streambuf* previous_ = nullptr;
};

}  // namespace tq::sdk::terminal
