#pragma once

#include <initializer_list>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/prompt.h"
#include "sdk/terminal/table.h"

namespace tq::sdk::terminal {

/// The terminal: messages, the "OK" and "FAILED" markers, questions and tables. Format
/// texts are filled by `tq::Sprintf` from the values. Everything goes to one output
/// stream, failures included; write errors are ignored.
class UI {
 public:
  virtual ~UI() = default;

  /// Writes the format filled from the values and a line feed. The text is a format even
  /// without values: a literal percent sign is written "%%".
  virtual void Say(std::string_view format, std::initializer_list<FmtArg> values = {}) = 0;
  /// Writes the filled format in the warning colour and a line feed; the filled text is
  /// not read as a format again.
  virtual void Warn(std::string_view format, std::initializer_list<FmtArg> values = {}) = 0;
  /// Writes the translated "OK" in the success colour on a line of its own.
  virtual void Ok() = 0;

  /// Writes the translated "FAILED" in the failure colour, the filled format and an empty
  /// line, and the failure to the trace log. Does not end the process.
  virtual void Failed(std::string_view format, std::initializer_list<FmtArg> values = {}) = 0;

  /// A numbered choice among `choices`; `options` may be null (all off).
  virtual terminal::Prompt ChoicesPrompt(const std::string& message,
                                         const std::vector<std::string>& choices,
                                         const PromptOptions* options = nullptr) = 0;
  /// Asks once for a text read without echo on a terminal; empty on any error.
  virtual std::string AskForPassword(std::string_view format,
                                     std::initializer_list<FmtArg> values = {}) = 0;
  /// Asks once; true only for "y" or "yes" in any letter case.
  virtual bool Confirm(std::string_view format, std::initializer_list<FmtArg> values = {}) = 0;

  /// A new table with these column headers, printing to the output stream.
  virtual std::unique_ptr<terminal::Table> Table(std::vector<std::string> headers) = 0;
  /// The output stream, for JSON and raw text.
  virtual std::ostream& Writer() = 0;
};

/// The terminal UI over standard input and standard output.
std::unique_ptr<UI> NewStdUI();

/// The terminal UI over the given streams (tests use string streams). `in_fd` is the file
/// descriptor behind `in`, or -1 when there is none; only a terminal there turns off the
/// echo of answers and reads passwords without echo.
std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, int in_fd = -1);

}  // namespace tq::sdk::terminal
