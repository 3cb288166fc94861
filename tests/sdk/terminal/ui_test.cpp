#include "sdk/terminal/ui.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::sdk::terminal {
namespace {

// Collects the trace in a text.
class CapturePrinter : public trace::Printer {
 public:
  explicit CapturePrinter(std::string* out) : out_(out) {}
  void Print(std::initializer_list<FmtArg> values) override {
    // Values are formatted one at a time and joined without spaces, so the captured text has no
    // separators beyond those in the message.
    for (const auto& v : values) *out_ += Sprintf("%v", {v});
  }
  void Printf(std::string_view format, std::initializer_list<FmtArg> values) override {
    *out_ += Sprintf(format, values);
  }
  void Println(std::initializer_list<FmtArg> values) override {
    Print(values);
    *out_ += '\n';
  }

 private:
  // Not owned: the string has to outlive the printer.
  std::string* out_;
};

class UITest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ColorsActive();
    SetColorsEnabled(false);
  }
  void TearDown() override {
    SetColorsEnabled(saved_);
    // The installed logger may write to a string local to the test, so it must be gone before a
    // later test traces.
    trace::SetLogger(nullptr);
  }
  // A UI over `input` and a captured output.
  std::unique_ptr<UI> MakeUI(const std::string& input = "") {
    // All UIs of a test share these streams, so making a new one discards unread input and earlier
    // output.
    in_.str(input);
    in_.clear();
    out_.str("");
    return NewUI(in_, out_);
  }

  bool saved_ = false;
  std::istringstream in_;
  std::ostringstream out_;
};

TEST_F(UITest, SayFillsTheFormatEvenWithoutValues) {
  auto ui = MakeUI();
  ui->Say("Retrieving cluster %s...", {"c1"});
  ui->Say("100%% done");
  // The format is filled even with no values, so a lone percent sign at the end turns into the
  // formatter's error mark. A literal one has to be doubled, as above.
  ui->Say("50%");
  ui->Say("%d workers", {3});
  EXPECT_EQ(out_.str(), "Retrieving cluster c1...\n100% done\n50%!(NOVERB)\n3 workers\n");
}

TEST_F(UITest, WarnWritesTheFilledTextUnchanged) {
  auto ui = MakeUI();
  // The value itself contains a verb. It must come out as it is, which shows that the filled text
  // is not formatted a second time.
  ui->Warn("Usage at %s", {"95%d"});
  EXPECT_EQ(out_.str(), "Usage at 95%d\n");

  SetColorsEnabled(true);
  // The UI made before the switch is kept, so colours must be decided at each call and not when
  // the UI is created.
  out_.str("");
  ui->Warn("%s", {"100%"});
  EXPECT_EQ(out_.str(), "\x1b[1;35m100%\x1b[0m\n");
}

TEST_F(UITest, OkWithAndWithoutColours) {
  auto ui = MakeUI();
  ui->Ok();
  EXPECT_EQ(out_.str(), "OK\n");
  SetColorsEnabled(true);
  out_.str("");
  ui->Ok();
  EXPECT_EQ(out_.str(), "\x1b[1;32mOK\x1b[0m\n");
}

TEST_F(UITest, FailedWritesThreeLinesAndTraces) {
  std::string traced;
  trace::SetLogger(std::make_unique<CapturePrinter>(&traced));
  // Colours are on so that the trace can be seen to stay plain. It also lacks the empty line that
  // ends the message on the terminal.
  SetColorsEnabled(true);
  auto ui = MakeUI();
  ui->Failed("Cluster %s not found", {"c%s1"});
  EXPECT_EQ(out_.str(), "\x1b[1;31mFAILED\x1b[0m\nCluster c%s1 not found\n\n");
  EXPECT_EQ(traced, "FAILED\nCluster c%s1 not found\n");
}

// Outside text reaches the terminal only neutralised, our own colours intact, with or
// without colours and whatever the destination.
TEST_F(UITest, ControlSequencesFromOutsideArriveVisible) {
  // The literal is split after \x07 because a hex escape takes in every hex digit that follows,
  // and "b" is one. The NUL is appended separately, since a string built from a literal stops at
  // the first NUL.
  const std::string hostile =
      "a\x1b]52;c;aGk=\x07"
      "b\x1b[2J\rc" +
      std::string(1, '\0');
  // A control byte is shown as a caret and the character 0x40 above it: ESC 0x1B becomes ^[
  // (0x5B), BEL 0x07 becomes ^G and NUL becomes ^@.
  const std::string shown = "a^[]52;c;aGk=^Gb^[[2J^Mc^@";
  for (bool colours : {false, true}) {
    SetColorsEnabled(colours);
    std::unique_ptr<UI> ui = MakeUI();
    ui->Say("%s %s", {hostile, AdvisoryColor("x")});
    ui->Failed("%s", {hostile});
    std::unique_ptr<terminal::Table> table = ui->Table({"Name", "State"});
    table->Add({hostile, EntityNameColor("ok")});
    table->Print();
    std::string out = out_.str();
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_EQ(out.find('\a'), std::string::npos);
    EXPECT_EQ(out.find(std::string(1, '\0')), std::string::npos);
    // ESC alone cannot be searched for, as the program's own colours use it, so the two foreign
    // sequences are looked for by their openings.
    EXPECT_EQ(out.find("\x1b]"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
    // AdvisoryColor runs under the same setting as the call above, so the expected text fits both
    // passes of the loop.
    EXPECT_NE(out.find(shown + " " + AdvisoryColor("x") + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find(EntityNameColor("ok")), std::string::npos) << out;
  }
  SetColorsEnabled(false);
  std::unique_ptr<UI> ui = MakeUI();
  ui->Say("plain \t text");
  EXPECT_EQ(out_.str(), "plain \t text\n");
}

TEST_F(UITest, WriterAndTableUseTheOutput) {
  auto ui = MakeUI();
  // Text put on the writer goes out raw, without a line end, so the table header follows on the
  // same line.
  ui->Writer() << "{}";
  auto table = ui->Table({"ID", "Name"});
  table->Add({"1", "one"});
  table->Print();
  EXPECT_EQ(out_.str(), "{}ID   Name   \n1    one   \n");
}

TEST_F(UITest, ConfirmAcceptsOnlyYes) {
  // Only y and yes count, in any letter case and with trailing spaces trimmed. A "y" without its
  // line end is not taken as an answer.
  struct Case {
    const char* input;
    bool want;
  } cases[] = {
      {"Y\n", true}, {"yes \n", true},  {"YeS\n", true}, {"n\n", false}, {"no\n", false},
      {"\n", false}, {"sure\n", false}, {"", false},     {"y", false},
  };
  for (const auto& c : cases) {
    auto ui = MakeUI(c.input);
    EXPECT_EQ(ui->Confirm("Remove the cluster? [%s] (Y/N)", {"c1"}), c.want) << c.input;
    // Asked once, the answer echoed since the input is not a terminal.
    // An input that ends before the line does is no answer at all, so nothing follows the
    // marker.
    std::string answer = c.input;
    const bool ended = answer.find('\n') == std::string::npos;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' ')) answer.pop_back();
    EXPECT_EQ(out_.str(), "Remove the cluster? [c1] (Y/N)> " + (ended ? "" : answer + "\n"))
        << c.input;
  }
}

TEST_F(UITest, AskForPasswordOnPipedInput) {
  auto ui = MakeUI("secret\n");
  EXPECT_EQ(ui->AskForPassword("Password for %s", {"x"}), "secret");
  EXPECT_EQ(ui->AskForPassword("More"), "");  // end of input
  // The password is not echoed; its line still ends, also at the end of input.
  EXPECT_EQ(out_.str(), "Password for x> \nMore> \n");
}

TEST_F(UITest, ChoicesPromptTakesItsOptions) {
  auto ui = MakeUI("\n");
  PromptOptions required;
  required.Required = true;
  required.NoLoop = true;
  std::string region = "us";
  MaybeError err = ui->ChoicesPrompt("Choose a region:", {"eu", "us"}, &required).Resolve(&region);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, ErrInputEmpty().message);
  EXPECT_EQ(region, "us");
  EXPECT_EQ(out_.str(), "Choose a region:\n1. eu\n2. us\nEnter a number> \n");

  ui = MakeUI("\n1\n");
  region.clear();
  PromptOptions must;
  must.Required = true;
  ASSERT_FALSE(ui->ChoicesPrompt("Choose a region:", {"eu", "us"}, &must).Resolve(&region));
  EXPECT_EQ(region, "eu");
}

TEST_F(UITest, NoEscapeSequencesWhenColoursAreOff) {
  auto ui = MakeUI("x\nn\n");
  ui->Say("a");
  ui->Warn("w");
  ui->Ok();
  ui->Failed("f");
  ui->Confirm("c");
  std::string chosen;
  (void)ui->ChoicesPrompt("s", {"a"}).Resolve(&chosen);
  auto t = ui->Table({"H"});
  t->Add({"v"});
  t->Print();
  EXPECT_EQ(out_.str().find('\x1b'), std::string::npos) << out_.str();
}

}  // namespace
}  // namespace tq::sdk::terminal
