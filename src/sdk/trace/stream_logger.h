#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sdk/trace/trace.h"

namespace tq::sdk::trace {

/// A logger over one output file descriptor: each message is written with one write, with
/// no prefix or time stamp, and ends with a line break (added when missing). Write errors
/// are ignored: tracing never stops a command.
class StreamLogger : public PrinterCloser {
 public:
  /// Writes to `fd`; `Close` closes it only when `owns_fd` is set.
  StreamLogger(int fd, bool owns_fd);
  ~StreamLogger() override;
  StreamLogger(const StreamLogger&) = delete;
  StreamLogger& operator=(const StreamLogger&) = delete;

  void Print(std::initializer_list<FmtArg> values) override;
  void Printf(std::string_view format, std::initializer_list<FmtArg> values = {}) override;
  void Println(std::initializer_list<FmtArg> values) override;
  /// Closes the file; later messages are discarded. Standard error is left open.
  MaybeError Close() override;

 private:
  void Output(std::string message);

  int fd_;
  bool owns_fd_;
};

/// The trace logger for a setting: "" or "false" (any case) discards, "true" (any case)
/// writes to standard error, anything else is a file path (letters kept) for
/// `NewFileLogger`.
std::unique_ptr<Printer> NewLogger(const std::string& setting);

/// A logger appending to the file at `path`, created with permission bits 0600 when
/// missing (the trace holds account data). When the file cannot be opened, a logger on
/// standard error that first reports why.
std::unique_ptr<PrinterCloser> NewFileLogger(const std::string& path);

/// Opens the file at `path` for appending, created with permission bits 0600 when
/// missing and not inherited by children; the descriptor, or -1 with `errno` set.
int OpenAppendFile(const std::string& path);

}  // namespace tq::sdk::trace
