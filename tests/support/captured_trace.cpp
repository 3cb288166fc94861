#include "tests/support/captured_trace.h"

namespace tq::test {
namespace {

class Capture : public sdk::trace::Printer {
 public:
  explicit Capture(std::string* out) : out_(out) {}
  void Print(std::initializer_list<FmtArg> values) override {
    *out_ += sdk::trace::SprintValues(values) + "\n";
  }
  void Printf(std::string_view format, std::initializer_list<FmtArg> values) override {
    *out_ += Sprintf(format, values) + "\n";
  }
  void Println(std::initializer_list<FmtArg> values) override {
    *out_ += sdk::trace::SprintlnValues(values);
  }

 private:
  std::string* out_;
};

}  // namespace

CapturedTrace::CapturedTrace() {
  sdk::trace::SetLogger(std::make_unique<Capture>(&text_));
}

CapturedTrace::~CapturedTrace() {
  sdk::trace::SetLogger(nullptr);
}

}  // namespace tq::test
