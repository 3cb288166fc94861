#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "sdk/error.h"

namespace tq::sdk::terminal {

/// The variable that receives a prompt's answer: a yes/no answer or a text. Its current
/// value is the answer's default.
struct Destination {
  bool* flag = nullptr;
  std::string* text = nullptr;

  Destination(bool* p) : flag(p) {}
  Destination(std::string* p) : text(p) {}
};

/// Checks a non-empty answer; an error counts as a bad answer and its text is the re-ask
/// message.
using ValidateFunc = std::function<MaybeError(const std::string& answer)>;

/// How a question treats its answers.
struct PromptOptions {
  bool Required = false;     ///< an empty answer is refused
  bool HideInput = false;    ///< the answer is read without echo (passwords)
  bool HideDefault = false;  ///< the destination's current value is not shown
  bool NoLoop = false;       ///< a bad answer is returned as an error instead of re-asked
  ::tq::sdk::terminal::ValidateFunc ValidateFunc;  ///< optional check of a non-empty answer
};

/// "input is empty"
const Error& ErrInputEmpty();
/// "input is not a number"
const Error& ErrInputNotNumber();
/// "input must be 'y', 'n', 'yes' or 'no'"
const Error& ErrInputNotBool();
/// "input is out of range"
const Error& ErrInputOutOfRange();

/// One question to the user: writes it, reads an answer line, converts it into the
/// destination and re-asks or fails on a bad answer, as the options say.
class Prompt {
 public:
  /// A free question when `choices` is empty, else a numbered choice. `reader_fd` is the
  /// file descriptor behind `reader` (-1 when it is not a file), to tell a terminal.
  Prompt(std::string message, std::vector<std::string> choices, PromptOptions options,
         std::istream& reader, std::ostream& writer, int reader_fd = -1);

  /// Asks until the answer is good, or once with `NoLoop`. The destination keeps its
  /// value on any error and for an empty answer that is not required. A yes/no answer is
  /// "y", "yes", "n" or "no" in any letter case. A choice question needs a text
  /// destination and stores the chosen choice's text. Read errors (`ErrEndOfInput()` among
  /// them) are returned as they are; a null or unsuitable destination gives
  /// "<message> (<problem>)" before anything is written.
  MaybeError Resolve(Destination destination);

 private:
  MaybeError ResolveFree(const Destination& dest);
  MaybeError ResolveChoice(const Destination& dest);
  MaybeError ReadAnswer(const std::string& question, std::string* answer);
  void WriteReAsk(const std::string& text);

  std::string message_;
  std::vector<std::string> choices_;
  PromptOptions options_;
  std::istream& reader_;
  std::ostream& writer_;
  int reader_fd_;
};

}  // namespace tq::sdk::terminal
