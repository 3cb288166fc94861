#include "sdk/terminal/prompt.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/terminal/color.h"
#include "sdk/terminal/input.h"

namespace tq::sdk::terminal {
namespace {

class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ColorsActive();
    SetColorsEnabled(false);
  }
  void TearDown() override { SetColorsEnabled(saved_); }

  // Resolves `dest` with the answers in `input`; the output is left in `out_`.
  MaybeError Ask(const std::string& input, Destination dest, PromptOptions options = {},
                 std::vector<std::string> choices = {}, const std::string& message = "Q") {
    // Both calls are needed: str() replaces the text, and clear() drops the end-of-file and fail
    // bits that an earlier Ask may have left. With those bits still set the new text could not be
    // read.
    in_.str(input);
    in_.clear();
    // After this the output holds the transcript of the latest call alone.
    out_.str("");
    Prompt p(message, std::move(choices), std::move(options), in_, out_);
    return p.Resolve(dest);
  }

  // With these options a bad answer comes back as an error instead of being asked again.
  static PromptOptions NoLoop() {
    PromptOptions o;
    o.NoLoop = true;
    return o;
  }

  bool saved_ = false;
  std::istringstream in_;
  std::ostringstream out_;
};

TEST_F(PromptTest, QuestionShowsTheDefault) {
  bool yes = true, no = false;
  std::string empty, name = "abc";
  enum Shown { kDefault, kRequired, kHidden };

  struct Case {
    Destination dest;
    Shown shown;
    std::string want;
  } cases[] = {
      {&no, kDefault, "Q [y/N]> \n"},   {&yes, kDefault, "Q [Y/n]> \n"},
      {&yes, kRequired, "Q [y/n]> \n"}, {&yes, kHidden, "Q> \n"},
      {&empty, kDefault, "Q ()> \n"},   {&name, kDefault, "Q (abc)> \n"},
      {&name, kRequired, "Q> \n"},      {&name, kHidden, "Q> \n"},
  };
  for (const auto& c : cases) {
    PromptOptions options;
    options.NoLoop = true;
    options.Required = c.shown == kRequired;
    options.HideDefault = c.shown == kHidden;
    // An empty line keeps the default.
    EXPECT_EQ(Ask("\n", c.dest, options).has_value(), options.Required);
    EXPECT_EQ(out_.str(), c.want);
  }
  EXPECT_TRUE(yes);
  EXPECT_EQ(name, "abc");
}

TEST_F(PromptTest, ConvertsYesNoAnswersAndKeepsTexts) {
  bool yes = false, no = true, kept = true;
  std::string text;
  struct Case {
    const char* answer;
    Destination dest;
    const Error* want_error;  // null: accepted
  } cases[] = {
      {"YES", &yes, nullptr},
      {"n", &no, nullptr},
      {"maybe", &kept, &ErrInputNotBool()},
      {"1", &kept, &ErrInputNotBool()},
      {"  spaced words  ", &text, nullptr},
  };
  for (const auto& c : cases) {
    MaybeError err = Ask(std::string(c.answer) + "\n", c.dest, NoLoop());
    if (c.want_error) {
      ASSERT_TRUE(err) << c.answer;
      EXPECT_EQ(err->message, c.want_error->message) << c.answer;
    } else {
      EXPECT_FALSE(err) << c.answer << ": " << err->message;
    }
  }
  EXPECT_TRUE(yes);
  EXPECT_FALSE(no);
  EXPECT_TRUE(kept);
  EXPECT_EQ(text, "spaced words");
}

TEST_F(PromptTest, NullDestinationFailsBeforeAnythingIsWritten) {
  for (Destination dest : {Destination(static_cast<bool*>(nullptr)),
                           Destination(static_cast<std::string*>(nullptr))}) {
    MaybeError err = Ask("answer\n", dest);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, "Q (invalid destination: nil)");
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(in_.tellg(), 0);  // nothing read
  }
}

TEST_F(PromptTest, RequiredEmptyAnswerIsAskedAgain) {
  PromptOptions required;
  required.Required = true;
  std::string name;
  // The line of two spaces is trimmed to nothing and counts as empty, so two refusals come before
  // "bob". The echo shows the trimmed text, hence no extra spaces after the marker.
  ASSERT_FALSE(Ask("\n  \nbob\n", &name, required, {}, "Name"));
  EXPECT_EQ(name, "bob");
  EXPECT_EQ(out_.str(),
            "Name> \n"
            "Please enter value.\n"
            "Name> \n"
            "Please enter value.\n"
            "Name> bob\n");

  // The destination still holds "bob" from the call above, yet the empty line is an error:
  // Required looks at the answer, not at the present value.
  required.NoLoop = true;
  MaybeError err = Ask("\nbob\n", &name, required, {}, "Name");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, ErrInputEmpty().message);
  EXPECT_EQ(out_.str(), "Name> \n");
}

TEST_F(PromptTest, ReAskMessagesFollowTheBadAnswer) {
  bool flag = false;
  PromptOptions hidden;
  hidden.HideDefault = true;
  ASSERT_FALSE(Ask("x\ny\n", &flag, hidden));
  EXPECT_EQ(out_.str(), "Q> x\nPlease enter 'y', 'n', 'yes' or 'no'.\nQ> y\n");
  EXPECT_TRUE(flag);

  hidden.ValidateFunc = [](const std::string& a) -> MaybeError {
    if (a.size() < 3) return MakeError("at least three characters");
    return std::nullopt;
  };
  std::string name;
  ASSERT_FALSE(Ask("ab\nabc\n", &name, hidden));
  EXPECT_EQ(out_.str(), "Q> ab\nat least three characters\nQ> abc\n");
  EXPECT_EQ(name, "abc");
}

TEST_F(PromptTest, ReAskIsInFailureColour) {
  SetColorsEnabled(true);
  bool flag = false;
  PromptOptions hidden;
  hidden.HideDefault = true;
  ASSERT_FALSE(Ask("x\nn\n", &flag, hidden));
  const std::string marker = "\x1b[1;36m>\x1b[0m ";
  EXPECT_EQ(out_.str(), "Q" + marker +
                            "x\n\x1b[1;31mPlease enter 'y', 'n', 'yes' or 'no'.\x1b[0m\nQ" +
                            marker + "n\n");
}

TEST_F(PromptTest, EndOfInputKeepsTheDestination) {
  std::string name = "5";
  MaybeError err = Ask("", &name);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, ErrEndOfInput().message);
  EXPECT_EQ(name, "5");
  // Nothing follows the marker: the caller's next words stand behind it.
  EXPECT_EQ(out_.str(), "Q (5)> ");
  // Bad answers then the end: the loop stops at the end of input.
  bool flag = false;
  err = Ask("x\n", &flag);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, ErrEndOfInput().message);
}

TEST_F(PromptTest, ChoiceOutOfRangeOrNotANumberIsAskedAgain) {
  std::string region;
  std::vector<std::string> choices = {"us-east", "eu-de", "jp-tok"};
  // Numbers start at 1, so 4 and 0 are both out of range for three choices, and the final 2 picks
  // the second entry, "eu-de".
  ASSERT_FALSE(Ask("4\nabc\n0\n2\n", &region, {}, choices, "Choose:"));
  EXPECT_EQ(region, "eu-de");
  // The whole list is written again at each ask. The parentheses are empty because the
  // destination's empty text matches no choice.
  const std::string question = "Choose:\n1. us-east\n2. eu-de\n3. jp-tok\nEnter a number ()> ";
  const std::string again = "Please enter a number between 1 to 3.\n";
  EXPECT_EQ(out_.str(), question + "4\n" + again + question + "abc\n" + again + question + "0\n" +
                            again + question + "2\n");
}

TEST_F(PromptTest, ChoiceQuestionShowsTheCurrentChoice) {
  std::vector<std::string> choices = {"a", "b", "a"};
  std::string current = "a";  // the last equal choice
  // Entries 1 and 3 both equal the current value, and the default shown is 3. The empty line then
  // keeps it.
  ASSERT_FALSE(Ask("\n", &current, {}, choices));
  EXPECT_EQ(out_.str(), "Q\n1. a\n2. b\n3. a\nEnter a number (3)> \n");
  EXPECT_EQ(current, "a");

  PromptOptions required;
  required.Required = true;
  current = "b";
  // Required removes the default number from the question and refuses the empty line. "+1" is read
  // as 1 and selects the first entry, replacing "b" with "a".
  ASSERT_FALSE(Ask("\n+1\n", &current, required, choices));
  EXPECT_EQ(out_.str(),
            "Q\n1. a\n2. b\n3. a\nEnter a number> \n"
            "Please enter a number between 1 to 3.\n"
            "Q\n1. a\n2. b\n3. a\nEnter a number> +1\n");
  EXPECT_EQ(current, "a");
}

TEST_F(PromptTest, ChoiceErrorsWithNoLoopAndBadDestinations) {
  std::vector<std::string> choices = {"a", "b"};
  std::string chosen;
  struct Case {
    const char* answer;
    bool required;
    const Error* want;
  } cases[] = {
      {"3\n", false, &ErrInputOutOfRange()},
      {"x\n", false, &ErrInputNotNumber()},
      {"\n", true, &ErrInputEmpty()},
      {"", false, &ErrEndOfInput()},
  };
  for (const auto& c : cases) {
    PromptOptions o = NoLoop();
    o.Required = c.required;
    MaybeError err = Ask(c.answer, &chosen, o, choices);
    ASSERT_TRUE(err) << c.answer;
    EXPECT_EQ(err->message, c.want->message);
  }
  EXPECT_EQ(chosen, "");

  bool flag = false;
  MaybeError err = Ask("1\n", &flag, {}, choices, "Pick");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Pick (unsupported destination type: bool*)");
  EXPECT_EQ(out_.str(), "");
}

}  // namespace
}  // namespace tq::sdk::terminal
