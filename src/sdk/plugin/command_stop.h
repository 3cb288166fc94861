#pragma once

#include <stdexcept>
#include <string>

namespace tq::sdk::plugin {

/// The command-stop signal: thrown to end a command (failure helpers throw it with an
/// empty text after printing; other stops carry the text to print). The run sequence's
/// recovery step turns it into the exit status: a decimal text is the status itself,
/// anything else is printed and gives status 1.
class CommandStop : public std::runtime_error {
 public:
  explicit CommandStop(const std::string& text) : std::runtime_error(text) {}
  std::string text() const { return what(); }
};

}  // namespace tq::sdk::plugin
