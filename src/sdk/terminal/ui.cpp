#include "sdk/terminal/ui.h"

#include <iostream>

#include "sdk/descriptor.h"
#include "sdk/i18n/i18n.h"
#include "sdk/terminal/color.h"
#include "sdk/terminal/neutralise.h"
#include "sdk/trace/trace.h"

namespace tq::sdk::terminal {
namespace {

class terminalUI : public UI {
 public:
  terminalUI(std::istream& in, std::ostream& out, int in_fd) : In(in), Out(out), in_fd_(in_fd) {}

  void Say(std::string_view format, std::initializer_list<FmtArg> values) override {
    WriteLine(Sprintf(format, values));
  }

  void Warn(std::string_view format, std::initializer_list<FmtArg> values) override {
    WriteLine(WarningColor(Sprintf(format, values)));
  }
  void Ok() override { WriteLine(SuccessColor(i18n::T("OK"))); }
  void Failed(std::string_view format, std::initializer_list<FmtArg> values) override {
    std::string message = NeutraliseKeepingColours(Sprintf(format, values));
    std::string text = FailureColor(i18n::T("FAILED"));
    text += '\n';
    text += message;
    text += "\n\n";
    Out << text;
    Out.flush();
    trace::Logf("FAILED\n%s\n", {message});
  }

  terminal::Prompt ChoicesPrompt(const std::string& message,
                                 const std::vector<std::string>& choices,
                                 const PromptOptions* options) override {
    return MakePrompt(message, choices, options ? *options : PromptOptions{});
  }

  std::string AskForPassword(std::string_view format,
                             std::initializer_list<FmtArg> values) override {
    PromptOptions options;
    options.HideInput = true;
    options.HideDefault = true;
    options.NoLoop = true;
    return AskText(Sprintf(format, values), options);
  }

  bool Confirm(std::string_view format, std::initializer_list<FmtArg> values) override {
    PromptOptions options;
    options.HideDefault = true;
    options.NoLoop = true;
    bool answer = false;
    if (MakePrompt(Sprintf(format, values), {}, options).Resolve(&answer)) return false;
    return answer;
  }

  std::unique_ptr<terminal::Table> Table(std::vector<std::string> headers) override {
    return std::make_unique<PrintableTable>(Out, std::move(headers));
  }

  std::ostream& Writer() override { return Out; }

 private:
  terminal::Prompt MakePrompt(const std::string& message, std::vector<std::string> choices,
                              PromptOptions options) {
    return terminal::Prompt(message, std::move(choices), std::move(options), In, Out, in_fd_);
  }

  std::string AskText(const std::string& message, const PromptOptions& options) {
    std::string answer;
    // A failed read and an empty answer both come back as "", so callers cannot tell them apart.
    if (MakePrompt(message, {}, options).Resolve(&answer)) return "";
    return answer;
  }

  // Text from outside (service answers, error bodies, messages) reaches the terminal only
  // through here or a table, so this is where control sequences are made harmless.
  void WriteLine(const std::string& line) {
    std::string text = NeutraliseKeepingColours(line);
    text += '\n';
    Out << text;
    // Flushed per message, so that it shows at once, even before long work.
    Out.flush();
  }

  std::istream& In;
  std::ostream& Out;
  int in_fd_;
};

}  // namespace

std::unique_ptr<UI> NewStdUI() {
  return NewUI(std::cin, std::cout, kStandardInput);
}

std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, int in_fd) {
  return std::make_unique<terminalUI>(in, out, in_fd);
}

}  // namespace tq::sdk::terminal
