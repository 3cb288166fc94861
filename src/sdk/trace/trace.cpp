#include "sdk/trace/trace.h"

namespace tq::sdk::trace {
namespace {

class NullPrinter : public Printer {
 public:
  void Print(std::initializer_list<FmtArg>) override {}
  void Printf(std::string_view, std::initializer_list<FmtArg>) override {}
  void Println(std::initializer_list<FmtArg>) override {}
};

std::unique_ptr<Printer>& Current() {
  static std::unique_ptr<Printer> logger = std::make_unique<NullPrinter>();
  return logger;
}

}  // namespace

Printer& Logger() { return *Current(); }

void SetLogger(std::unique_ptr<Printer> logger) {
  Current() = logger ? std::move(logger) : std::make_unique<NullPrinter>();
}

void Log(std::initializer_list<FmtArg> values) { Logger().Println(values); }

void Logf(std::string_view format, std::initializer_list<FmtArg> values) {
  Logger().Printf(format, values);
}

}  // namespace tq::sdk::trace
