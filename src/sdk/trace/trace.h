#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "sdk/encoding/sprintf.h"
#include "sdk/error.h"

namespace tq::sdk::trace {

/// Where trace output goes.
class Printer {
 public:
  virtual ~Printer() = default;
  /// Writes the values one after another, a blank between two neighbours that are both
  /// not texts.
  virtual void Print(std::initializer_list<FmtArg> values) = 0;
  /// Writes the format filled from the values.
  virtual void Printf(std::string_view format, std::initializer_list<FmtArg> values = {}) = 0;
  /// Writes the values separated by blanks.
  virtual void Println(std::initializer_list<FmtArg> values) = 0;
};

/// A `Printer` over an output that can be closed (a trace file).
class PrinterCloser : public Printer {
 public:
  virtual MaybeError Close() = 0;
};

/// A `Printer` that discards everything.
class NullLogger : public Printer {
 public:
  void Print(std::initializer_list<FmtArg>) override {}
  void Printf(std::string_view, std::initializer_list<FmtArg>) override {}
  void Println(std::initializer_list<FmtArg>) override {}
};

/// The process-wide trace logger; discards everything until `SetLogger` is called.
Printer& Logger();

/// Makes `logger` the process-wide trace logger (a `NullLogger` when null).
void SetLogger(std::unique_ptr<Printer> logger);

/// Closes the process-wide trace logger when it can be closed; the logger stays in place
/// and discards later output to a closed file.
MaybeError CloseLogger();

/// `Logger().Println(values)`.
void Log(std::initializer_list<FmtArg> values);

/// `Logger().Printf(format, values)`.
void Logf(std::string_view format, std::initializer_list<FmtArg> values = {});

/// The values as Go's `fmt.Sprint` joins them: a blank only between two neighbours that
/// are both not texts.
std::string SprintValues(std::initializer_list<FmtArg> values);

/// The values as Go's `fmt.Sprintln` joins them: blanks between all, a line end after.
std::string SprintlnValues(std::initializer_list<FmtArg> values);

}  // namespace tq::sdk::trace
