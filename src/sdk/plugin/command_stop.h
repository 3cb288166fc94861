#pragma once

#include <stdexcept>
#include <string>

namespace tq::sdk::plugin {

/// The command-stop signal: thrown to end a command. The failure helpers throw it with an
/// empty text after printing; other stops carry the text to print. The run sequence's
/// recovery step prints the text, if the stop has one to print, and ends with its status.
class CommandStop : public std::runtime_error {
 public:
  /// A stop that prints `text` and a line feed and ends with exit status 1.
  explicit CommandStop(const std::string& text) : std::runtime_error(text) {}

  /// A stop that prints nothing and ends with exit status `status`.
  static CommandStop Exit(int status) {
    CommandStop stop("");
    stop.status_ = status;
    stop.prints_ = false;
    return stop;
  }

  std::string text() const { return what(); }
  int status() const { return status_; }
  /// Whether the recovery step prints `text()`.
  bool prints() const { return prints_; }

 private:
  int status_ = 1;
  bool prints_ = true;
};

}  // namespace tq::sdk::plugin
