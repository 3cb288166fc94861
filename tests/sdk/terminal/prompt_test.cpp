/*
 * Puts questions to a Prompt over in-memory streams and checks the stored answer, the returned
 * error and the exact text written. The shared helper refills the input, empties the output,
 * builds a new prompt and resolves it into a typed destination, so one test can ask several times.
 * Answers show up in the expected output because a prompt echoes them when its input is not a
 * terminal. Colours are a process-wide switch, which the fixture turns off before each test and
 * puts back afterwards.
 */
#include "sdk/terminal/prompt.h"

#include <gtest/gtest.h>

#include <any>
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
  int number = 42;
  double ratio = 0.5;
  // A float has to be shown with float precision. Widened to double, 0.1f would need the digits
  // 0.10000000149011612 to be shown exactly enough, not 0.1.
  float small = 0.1f;
  std::string empty, name = "abc";
  // The type held by the std::any decides the kind of question, so a held bool gives the y/N form.
  std::any slot = false;
  enum Shown { kDefault, kRequired, kHidden };

  struct Case {
    Destination dest;
    Shown shown;
    std::string want;
  } cases[] = {
      {&no, kDefault, "Q [y/N]> \n"},    {&yes, kDefault, "Q [Y/n]> \n"},
      {&yes, kRequired, "Q [y/n]> \n"},  {&slot, kDefault, "Q [y/N]> \n"},
      {&yes, kHidden, "Q> \n"},          {&number, kDefault, "Q (42)> \n"},
      {&ratio, kDefault, "Q (0.5)> \n"}, {&small, kDefault, "Q (0.1)> \n"},
      {&empty, kDefault, "Q ()> \n"},    {&name, kDefault, "Q (abc)> \n"},
      {&name, kRequired, "Q> \n"},       {&name, kHidden, "Q> \n"},
  };
  for (const auto& c : cases) {
    PromptOptions options;
    // Without this a required question would be asked again after the empty line, and the output
    // would hold more than one question.
    options.NoLoop = true;
    options.Required = c.shown == kRequired;
    options.HideDefault = c.shown == kHidden;
    // An empty line keeps the default.
    EXPECT_EQ(Ask("\n", c.dest, options).has_value(), options.Required);
    EXPECT_EQ(out_.str(), c.want);
  }
  // No empty answer, whether accepted or refused, may have changed a destination.
  EXPECT_TRUE(yes);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(name, "abc");
}

TEST_F(PromptTest, ConvertsAnswersByDestinationKind) {
  bool b = false;
  signed char i8 = 0;
  short i16 = 0;
  int i32 = 0;
  long long i64 = 0;
  unsigned char u8 = 0;
  unsigned u32 = 0;
  unsigned long long u64 = 0;
  float f32 = 0;
  double f64 = 0;
  std::string text;
  // A std::any must hold a value beforehand, since the held type selects the conversion: "7" is
  // read as an int here, while "y" below stays text and does not become a bool.
  std::any slot_int = 1;
  std::any slot_text = std::string("x");

  // Two kinds of overflow are told apart. 128 is a valid number that does not fit a signed char,
  // so it is out of range, but 9223372036854775808 does not even fit 64 signed bits and counts as
  // no number. Likewise 1e300 overflows only the float, while 1e400 overflows the double too. A
  // leading plus is accepted for signed destinations and refused for unsigned ones.
  struct Case {
    const char* answer;
    Destination dest;
    const Error* want_error;  // null: accepted
  } cases[] = {
      {"YES", &b, nullptr},
      {"maybe", &b, &ErrInputNotBool()},
      {"-128", &i8, nullptr},
      {"128", &i8, &ErrInputOutOfRange()},
      {"+12", &i16, nullptr},
      {"1.5", &i32, &ErrInputNotNumber()},
      {"0x10", &i32, &ErrInputNotNumber()},
      {"-9223372036854775808", &i64, nullptr},
      {"9223372036854775808", &i64, &ErrInputNotNumber()},
      {"255", &u8, nullptr},
      {"256", &u8, &ErrInputOutOfRange()},
      {"-1", &u32, &ErrInputNotNumber()},
      {"+1", &u32, &ErrInputNotNumber()},
      {"18446744073709551615", &u64, nullptr},
      {"1e3", &f64, nullptr},
      {"abc", &f64, &ErrInputNotFloatNumber()},
      {"1e400", &f64, &ErrInputNotFloatNumber()},
      {"1e300", &f32, &ErrInputOutOfRange()},
      {"2.5", &f32, nullptr},
      {"  spaced words  ", &text, nullptr},
      {"7", &slot_int, nullptr},
      {"seven", &slot_int, &ErrInputNotNumber()},
      {"y", &slot_text, nullptr},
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
  // Several destinations met a good answer and a bad one, so these values also show that a refusal
  // writes nothing: b is still true after "maybe", and i8 is still -128 after "128".
  EXPECT_TRUE(b);
  EXPECT_EQ(i8, -128);
  EXPECT_EQ(i16, 12);
  EXPECT_EQ(i32, 0);
  EXPECT_EQ(i64, INT64_MIN);
  EXPECT_EQ(u8, 255);
  EXPECT_EQ(u32, 0u);
  EXPECT_EQ(u64, UINT64_MAX);
  EXPECT_EQ(f64, 1000);
  EXPECT_EQ(f32, 2.5f);
  EXPECT_EQ(text, "spaced words");
  // any_cast throws if the held type differs, so this also checks that the answer was stored as an
  // int and not as text.
  EXPECT_EQ(std::any_cast<int>(slot_int), 7);
  EXPECT_EQ(std::any_cast<std::string>(slot_text), "y");
}

TEST_F(PromptTest, BadDestinationFailsBeforeAnythingIsWritten) {
  std::vector<int> list;
  std::any odd = std::vector<int>{};
  std::any nothing;
  // A typed null pointer has to give the same message as a plain nullptr.
  int* null_int = nullptr;
  struct Case {
    Destination dest;
    std::string want;
  } cases[] = {
      {&list, "Q (invalid destination: unknown type std::vector<int, std::allocator<int> >*)"},
      {nullptr, "Q (invalid destination: nil)"},
      {null_int, "Q (invalid destination: nil)"},
      {&odd,
       "Q (invalid destination: pointer to an interface of an unknown type "
       "std::vector<int, std::allocator<int> >)"},
      {&nothing, "Q (invalid destination: pointer to an interface of an unknown type <nil>)"},
  };
  for (const auto& c : cases) {
    MaybeError err = Ask("answer\n", c.dest);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, c.want);
    EXPECT_EQ(out_.str(), "");
    // tellg() returns -1 on a failed stream, so 0 also rules out a read that ran into the end.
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
  int number = 0;
  bool flag = false;
  double ratio = 0;
  PromptOptions hidden;
  // With the default hidden, the question reads the same at each ask, whatever the destination
  // holds.
  hidden.HideDefault = true;
  ASSERT_FALSE(Ask("x\n3\n", &number, hidden));
  EXPECT_EQ(out_.str(), "Q> x\nPlease enter a valid number.\nQ> 3\n");
  ASSERT_FALSE(Ask("x\ny\n", &flag, hidden));
  EXPECT_EQ(out_.str(), "Q> x\nPlease enter 'y', 'n', 'yes' or 'no'.\nQ> y\n");
  ASSERT_FALSE(Ask("x\n.5\n", &ratio, hidden));
  EXPECT_EQ(out_.str(), "Q> x\nPlease enter a valid floating number.\nQ> .5\n");

  // The message of the returned error takes the place of the standard re-ask line, and an empty
  // optional accepts the answer.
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
  int number = 0;
  PromptOptions hidden;
  hidden.HideDefault = true;
  ASSERT_FALSE(Ask("x\n3\n", &number, hidden));
  // The space after the marker lies outside the colour sequence, as does the line end after the
  // red message below.
  const std::string marker = "\x1b[1;36m>\x1b[0m ";
  EXPECT_EQ(out_.str(),
            "Q" + marker + "x\n\x1b[1;31mPlease enter a valid number.\x1b[0m\nQ" + marker + "3\n");
}

TEST_F(PromptTest, EndOfInputKeepsTheDestination) {
  int number = 5;
  // Looping is left on here. The end of input must still stop the question, or it would be asked
  // forever.
  MaybeError err = Ask("", &number);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, ErrEndOfInput().message);
  EXPECT_EQ(number, 5);
  // Nothing follows the marker: the caller's next words stand behind it.
  EXPECT_EQ(out_.str(), "Q (5)> ");
  // Bad answers then the end: the loop stops at the end of input.
  err = Ask("x\n", &number);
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
    // While looping, all bad numbers get the same re-ask line. With NoLoop the caller can tell out
    // of range, not a number and empty apart.
    PromptOptions o = NoLoop();
    o.Required = c.required;
    MaybeError err = Ask(c.answer, &chosen, o, choices);
    ASSERT_TRUE(err) << c.answer;
    EXPECT_EQ(err->message, c.want->message);
  }
  EXPECT_EQ(chosen, "");

  // A plain question accepts an int, but a choice question refuses it before writing the list,
  // even though the answer "1" would be valid.
  int number = 0;
  MaybeError err = Ask("1\n", &number, {}, choices, "Pick");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Pick (unsupported destination type: int*)");
  EXPECT_EQ(out_.str(), "");
}

}  // namespace
}  // namespace tq::sdk::terminal
