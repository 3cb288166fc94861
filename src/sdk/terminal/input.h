#pragma once

#include <istream>
#include <string>

#include "sdk/error.h"

namespace tq::sdk::terminal {

/// The error of a read at the end of the input.
const Error& ErrEndOfInput();

/// Whether `fd` is an open file descriptor of a terminal (false for -1).
bool IsTerminal(int fd);

/// Reads one answer line: bytes up to a line feed or the end of the input, without white
/// space at both ends. Fails with `ErrEndOfInput()` when the input ends before any byte,
/// or with the stream's failure; a last line without a line feed is still an answer.
MaybeError ReadLine(std::istream& in, std::string* out);

/// Switches echo off on the terminal `fd` until `RestoreEcho`, keeping line editing; an
/// interrupt or termination signal in between restores the mode and ends the process with
/// status 2.
MaybeError SilenceEcho(int fd);

/// Puts back the mode and the signal handling that `SilenceEcho` changed.
void RestoreEcho(int fd);

/// Reads one line from `in` with echo switched off on the terminal `fd`, as typed (only
/// the line end removed). An interrupt or termination signal during the read restores the
/// terminal mode and ends the process with status 2.
MaybeError ReadPassword(int fd, std::istream& in, std::string* out);

}  // namespace tq::sdk::terminal
