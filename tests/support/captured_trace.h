// A trace logger that keeps what is written, for tests that look at the trace.
#pragma once

#include <memory>
#include <string>

#include "sdk/trace/trace.h"

namespace tq::test {

/// Installs itself as the process-wide trace logger for its lifetime; every line written
/// ends with a line feed in `text()`.
class CapturedTrace {
 public:
  CapturedTrace();
  ~CapturedTrace();
  CapturedTrace(const CapturedTrace&) = delete;
  CapturedTrace& operator=(const CapturedTrace&) = delete;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace tq::test
