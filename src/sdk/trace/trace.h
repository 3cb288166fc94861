#pragma once

#include <initializer_list>
#include <memory>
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

/// The process-wide trace logger; discards everything until `SetLogger` is called.
Printer& Logger();

/// Makes `logger` the process-wide trace logger.
void SetLogger(std::unique_ptr<Printer> logger);

/// `Logger().Println(values)`.
void Log(std::initializer_list<FmtArg> values);

/// `Logger().Printf(format, values)`.
void Logf(std::string_view format, std::initializer_list<FmtArg> values = {});

}  // namespace tq::sdk::trace
