#pragma once

#include <istream>
#include <string>

#include "sdk/error.h"

namespace tq::sdk::terminal {

/// The error of a read at the end of the input.
const Error& ErrEndOfInput();

/// Whether `fd` is an open file descriptor of a terminal (false for -1).
bool IsTerminal(int fd);

/// What `ReadConsoleLine` found.
enum class ConsoleRead {
  kNotConsole,  ///< `fd` is read through its stream, byte for byte
  kLine,        ///< a line was read
  kEnd,         ///< the console input ended or failed before a line end
};

/// Where a console gives its input in an encoding of its own (a Windows console: UTF-16),
/// reads one line typed at `fd` as UTF-8, without its line end. Everywhere else, and for
/// anything but a console, `kNotConsole`: the stream reading `fd` has the bytes as typed.
ConsoleRead ReadConsoleLine(int fd, std::string* out);

/// Reads one answer line: bytes up to a line feed or the end of the input, without white
/// space at both ends; from the console `fd` through `ReadConsoleLine` when it reads there,
/// else from `in`. Fails with `ErrEndOfInput()` when the input ends before any byte, or
/// with the stream's failure; a last line without a line feed is still an answer.
MaybeError ReadLine(std::istream& in, std::string* out, int fd = -1);

/// Switches echo off on the terminal `fd` until `RestoreEcho`, keeping line editing; an
/// interrupt or termination signal in between restores the mode and ends the process with
/// status 2.
MaybeError SilenceEcho(int fd);

/// Puts back the mode and the signal handling that `SilenceEcho` changed.
void RestoreEcho(int fd);

/// Reads one line from `in` (or the console `fd`, as `ReadLine` does) with echo switched
/// off on the terminal `fd`, as typed (only the line end removed). An interrupt or termination
/// signal during the read restores the terminal mode and ends the process with status 2.
MaybeError ReadPassword(int fd, std::istream& in, std::string* out);

}  // namespace tq::sdk::terminal
