#include "sdk/terminal/prompt.h"

#include <charconv>

#include "sdk/encoding/sprintf.h"
#include "sdk/i18n/i18n.h"
#include "sdk/strings.h"
#include "sdk/terminal/color.h"
#include "sdk/terminal/input.h"
#include "sdk/terminal/neutralise.h"

namespace tq::sdk::terminal {
namespace {

// A decimal integer with an optional sign that fits 64 bits.
bool ParseSigned(const std::string& text, long long* out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
  long long value = 0;
  auto [at, error] = std::from_chars(begin, end, value);
  if (begin == end || error != std::errc() || at != end) return false;
  *out = value;
  return true;
}

// A yes/no answer in any letter case; false when `answer` is neither.
bool ReadYesNo(const std::string& answer, bool* out) {
  const std::string lower = ToLower(answer);
  if (lower == "y" || lower == "yes") {
    *out = true;
  } else if (lower == "n" || lower == "no") {
    *out = false;
  } else {
    return false;
  }
  return true;
}

}  // namespace

const Error& ErrInputEmpty() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and does not depend on the order in which globals are initialised.
  static const Error err = MakeError("input is empty");
  return err;
}

const Error& ErrInputNotNumber() {
  static const Error err = MakeError("input is not a number");
  return err;
}

const Error& ErrInputNotBool() {
  static const Error err = MakeError("input must be 'y', 'n', 'yes' or 'no'");
  return err;
}

const Error& ErrInputOutOfRange() {
  static const Error err = MakeError("input is out of range");
  return err;
}

// The streams are held by reference and must outlive the prompt; the texts and options are owned.
Prompt::Prompt(std::string message, std::vector<std::string> choices, PromptOptions options,
               std::istream& reader, std::ostream& writer, int reader_fd)
    : message_(std::move(message)),
      choices_(std::move(choices)),
      options_(std::move(options)),
      reader_(reader),
      writer_(writer),
      reader_fd_(reader_fd) {}

MaybeError Prompt::Resolve(Destination destination) {
  return choices_.empty() ? ResolveFree(destination) : ResolveChoice(destination);
}

MaybeError Prompt::ResolveFree(const Destination& dest) {
  if (dest.flag == nullptr && dest.text == nullptr)
    return MakeError(Sprintf("%s (invalid destination: nil)", {message_}));

  std::string question = message_;
  if (!options_.HideDefault) {
    if (dest.flag != nullptr) {
      if (options_.Required)
        question += " [y/n]";
      else
        question += *dest.flag ? " [Y/n]" : " [y/N]";
    } else if (!options_.Required) {
      question = Sprintf("%s (%v)", {message_, *dest.text});
    }
  }

  for (;;) {
    std::string answer;
    if (MaybeError err = ReadAnswer(question, &answer)) return err;

    MaybeError bad_err;
    std::string re_ask;
    if (!answer.empty()) {
      if (options_.ValidateFunc) {
        if (MaybeError invalid = options_.ValidateFunc(answer)) {
          bad_err = invalid;
          re_ask = invalid->message;
        }
      }
      if (!bad_err && dest.text != nullptr) {
        *dest.text = answer;
      } else if (!bad_err && !ReadYesNo(answer, dest.flag)) {
        bad_err = ErrInputNotBool();
        re_ask = i18n::T("Please enter 'y', 'n', 'yes' or 'no'.");
      }
    } else if (options_.Required) {
      bad_err = ErrInputEmpty();
      re_ask = i18n::T("Please enter value.");
    }

    if (!bad_err) return std::nullopt;
    if (options_.NoLoop) return bad_err;
    WriteReAsk(re_ask);
  }
}

MaybeError Prompt::ResolveChoice(const Destination& dest) {
  if (dest.text == nullptr) {
    std::string problem =
        dest.flag == nullptr ? "invalid destination: nil" : "unsupported destination type: bool*";
    return MakeError(Sprintf("%s (%s)", {message_, problem}));
  }
  std::string* text = dest.text;

  std::string question = message_;
  for (size_t i = 0; i < choices_.size(); ++i)
    question += Sprintf("\n%d. %s", {i + 1, choices_[i]});
  question += i18n::T("\nEnter a number");
  if (!options_.HideDefault && !options_.Required) {
    size_t current = 0;
    for (size_t i = 0; i < choices_.size(); ++i)
      if (choices_[i] == *text) current = i + 1;
    question += current > 0 ? Sprintf(" (%d)", {current}) : std::string(" ()");
  }

  const long long count = static_cast<long long>(choices_.size());
  for (;;) {
    std::string answer;
    if (MaybeError err = ReadAnswer(question, &answer)) return err;

    MaybeError bad_err;
    if (!answer.empty()) {
      long long number = 0;
      if (!ParseSigned(answer, &number))
        bad_err = ErrInputNotNumber();
      else if (number < 1 || number > count)
        bad_err = ErrInputOutOfRange();
      else
        *text = choices_[number - 1];
    } else if (options_.Required) {
      bad_err = ErrInputEmpty();
    }

    if (!bad_err) return std::nullopt;
    if (options_.NoLoop) return bad_err;
    WriteReAsk(i18n::T("Please enter a number between 1 to {{.Count}}.", count));
  }
}

MaybeError Prompt::ReadAnswer(const std::string& question, std::string* answer) {
  // A question may quote the service's names or the user's words.
  std::string head = NeutraliseKeepingColours(question);
  head += PromptColor(">");
  head += ' ';
  writer_ << head;
  writer_.flush();

  const bool terminal = IsTerminal(reader_fd_);
  MaybeError err;
  if (options_.HideInput) {
    err = terminal ? ReadPassword(reader_fd_, reader_, answer) : ReadLine(reader_, answer);
    // The user's Enter was not echoed.
    writer_ << '\n';
  } else {
    err = ReadLine(reader_, answer, reader_fd_);
    // A scripted run's transcript shows the answers. When the input has ended nothing
    // follows the marker, so what comes next stands right behind it ("> FAILED").
    if (!terminal && !err) writer_ << *answer << '\n';
  }
  writer_.flush();
  return err;
}

void Prompt::WriteReAsk(const std::string& text) {
  writer_ << FailureColor(text) << '\n';
  writer_.flush();
}

}  // namespace tq::sdk::terminal
