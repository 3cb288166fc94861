/*
 * Holds the one trace logger of the process and joins values into message text. Logging calls go
 * to whichever logger is current, and setting a new one destroys the one before, so a reference
 * taken earlier must not be kept. Both join functions share the value-to-text step and differ in
 * where they put blanks.
 */
#include "sdk/trace/trace.h"

namespace tq::sdk::trace {
namespace {

// Built on first use, so a call made during static initialisation already finds a logger.
std::unique_ptr<Printer>& Current() {
  static std::unique_ptr<Printer> logger = std::make_unique<NullLogger>();
  return logger;
}

std::string ValueText(const FmtArg& value) {
  switch (value.kind()) {
    case FmtArg::Kind::kText:
      return value.text();
    case FmtArg::Kind::kInt:
      return std::to_string(value.integer());
    case FmtArg::Kind::kFloat:
      return FormatFloatV(value.floating());
    case FmtArg::Kind::kBool:
      return value.boolean() ? "true" : "false";
  }
  return "";
}

}  // namespace

Printer& Logger() {
  return *Current();
}

void SetLogger(std::unique_ptr<Printer> logger) {
  Current() = logger ? std::move(logger) : std::make_unique<NullLogger>();
}

MaybeError CloseLogger() {
  if (auto* closer = dynamic_cast<PrinterCloser*>(Current().get())) return closer->Close();
  return std::nullopt;
}

void Log(std::initializer_list<FmtArg> values) {
  Logger().Println(values);
}

void Logf(std::string_view format, std::initializer_list<FmtArg> values) {
  Logger().Printf(format, values);
}

std::string SprintValues(std::initializer_list<FmtArg> values) {
  std::string out;
  const FmtArg* previous = nullptr;
  for (const FmtArg& value : values) {
    // A text on either side suppresses the blank: 1, 2, "a", 3 gives "1 2a3".
    if (previous != nullptr && previous->kind() != FmtArg::Kind::kText &&
        value.kind() != FmtArg::Kind::kText) {
      out += ' ';
    }
    out += ValueText(value);
    previous = &value;
  }
  return out;
}

std::string SprintlnValues(std::initializer_list<FmtArg> values) {
  std::string out;
  bool first = true;
  for (const FmtArg& value : values) {
    if (!first) out += ' ';
    out += ValueText(value);
    first = false;
  }
  out += '\n';
  return out;
}

}  // namespace tq::sdk::trace
