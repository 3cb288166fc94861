#include "plugin/commands/helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "sdk/plugin/command_stop.h"
#include "sdk/terminal/color.h"
#include "tests/support/fake_context.h"
#include "tests/support/fake_http.h"
#include "tests/support/scoped_env.h"

namespace tq::plugin::commands {
namespace {

using std::chrono::days;
using std::chrono::minutes;
using std::chrono::seconds;

class Helpers : public ::testing::Test {
 protected:
  void SetUp() override { sdk::terminal::SetColorsEnabled(false); }

  // Runs `f` with a UI over string streams; returns the output and whether the command
  // stopped (with the empty text the failure helpers carry).
  template <typename F>
  std::string Capture(F f, bool* stopped, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out);
    *stopped = false;
    try {
      f(*ui);
    } catch (const sdk::plugin::CommandStop& stop) {
      EXPECT_TRUE(stop.blank_line);
      *stopped = true;
    }
    return out.str();
  }

  // The values bypass the parser and are keyed by flag name, as text even for numbers and
  // switches. Each call fills command_ with the same content, so contexts made earlier in a test
  // still match it, and as a member it outlives them.
  sdk::cli::Context MakeContext(std::map<std::string, std::string> values) {
    command_.name = "cluster-rm";
    command_.flags = {{"name", sdk::cli::FlagKind::kText, ""},
                      {"workers", sdk::cli::FlagKind::kInt, ""},
                      {"f", sdk::cli::FlagKind::kSwitch, ""}};
    return sdk::cli::Context(command_, std::move(values), {});
  }

  sdk::cli::Command command_;
  test::ScopedEnv no_dedicated_{"api-is-dedicated", nullptr};
  test::ScopedEnv no_endpoint_{"api-tq-endpoint", nullptr};
};

// An error as the endpoint returns a service's error record: the record, and its compact
// JSON as the text.
Error ServiceError(const std::string& json, ServiceErrorRecord record) {
  // The message alone does not make a service error; the attached record is what selects the
  // layout with code and incident.
  Error error = MakeError(json);
  error.record = std::move(record);
  return error;
}

TEST_F(Helpers, FailWithErrorPrintsPlainTextAndServiceRecords) {
  // Used with a record and again without one. The same text must give the incident layout in the
  // first case and be printed raw in the second.
  const std::string record_text =
      R"({"incidentID":"i-1","code":"E0001","description":"No cluster.","type":"General"})";
  struct Case {
    Error error;
    std::string output;
  } cases[] = {
      {MakeError("Get \"https://x\": connection refused"),
       "FAILED\nGet \"https://x\": connection refused\n\n"},
      // A percent sign in a message is not a format directive.
      {MakeError("100% done"), "FAILED\n100% done\n\n"},
      {ServiceError(record_text, {"i-1", "E0001", "No cluster.", "", "", "General"}),
       "FAILED\n\nNo cluster. (E0001)\nIncident ID: i-1\n"},
      {ServiceError(
           R"({"incidentID":"i-2","code":"E0002","description":"Bad.","recoveryCLI":"Run cv tq clusters.","type":"General"})",
           {"i-2", "E0002", "Bad.", "Run cv tq clusters.", "", "General"}),
       "FAILED\n\nBad.  Run cv tq clusters. (E0002)\nIncident ID: i-2\n"},
      // JSON that is not a record is printed as it is.
      {MakeError("[1,2]"), "FAILED\n[1,2]\n\n"},
      // Only the endpoint makes a record: a message that reads like one is a message.
      {MakeError(record_text), "FAILED\n" + record_text + "\n\n"},
  };
  for (const Case& c : cases) {
    bool stopped = false;
    EXPECT_EQ(Capture([&](sdk::terminal::UI& ui) { FailWithError(c.error, ui); }, &stopped),
              c.output);
    EXPECT_TRUE(stopped);
    // The text form prints the same as an error without a record.
    if (!c.error.record) {
      // Cases with a record are left out because the text overload receives just the message and
      // would print the JSON itself.
      EXPECT_EQ(
          Capture([&](sdk::terminal::UI& ui) { FailWithError(c.error.message, ui); }, &stopped),
          c.output);
    }
  }
}

// Renewed tokens that cannot be stored end the command with the text alone, status 1.
TEST_F(Helpers, FailWithErrorPrintsAConfigurationErrorAlone) {
  Error error = MakeError("configuration error: disk full");
  error.kind = ErrorKind::kConfiguration;
  std::istringstream in;
  std::ostringstream out;
  std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out);
  try {
    FailWithError(error, *ui);
    ADD_FAILURE() << "the command went on";
  } catch (const sdk::plugin::CommandStop& stop) {
    EXPECT_EQ(stop.outcome, Outcome::kCommandFailed);
    EXPECT_FALSE(stop.blank_line);
  }
  EXPECT_EQ(out.str(), "configuration error: disk full\n");
}

TEST_F(Helpers, FailWithUsagePrintsTheCommandHelp) {
  bool stopped = false;
  sdk::cli::Context c = MakeContext({});
  std::string out = Capture([&](sdk::terminal::UI& ui) { FailWithUsage(c, ui); }, &stopped);
  EXPECT_TRUE(stopped);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  // The help that follows is checked loosely, by the command's name.
  EXPECT_EQ(out.rfind("FAILED\nIncorrect Usage.\n\n", 0), 0u) << out;
  EXPECT_NE(out.find("cluster-rm"), std::string::npos) << out;
}

TEST_F(Helpers, RequiredFlags) {
  bool stopped = false;
  // A given value is trimmed, so "  mine \t" becomes "mine", while the default " def " comes back
  // with its spaces.
  sdk::cli::Context given = MakeContext({{"name", "  mine \t"}, {"workers", "3"}});
  sdk::cli::Context zero = MakeContext({{"workers", "0"}});
  std::string out = Capture(
      [&](sdk::terminal::UI& ui) {
        EXPECT_EQ(GetRequiredString("name", std::nullopt, given, ui), "mine");
        EXPECT_EQ(GetRequiredString("name", " def ", zero, ui), " def ");
        EXPECT_EQ(GetRequiredInt("workers", std::nullopt, given, ui), 3);
        // The flag is present with the value 0, which counts as not given, so the default 1 is
        // used.
        EXPECT_EQ(GetRequiredInt("workers", 1, zero, ui), 1);
      },
      &stopped);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(out, "");

  // The empty braces mean no default, which turns a missing flag into a failure.
  EXPECT_EQ(
      Capture([&](sdk::terminal::UI& ui) { GetRequiredString("name", {}, zero, ui); }, &stopped),
      "FAILED\nParameter --name is required\n\n");
  EXPECT_TRUE(stopped);
  // Given as 0 counts as not given.
  EXPECT_EQ(
      Capture([&](sdk::terminal::UI& ui) { GetRequiredInt("workers", {}, zero, ui); }, &stopped),
      "FAILED\nParameter --workers is required\n\n");
  EXPECT_TRUE(stopped);
}

TEST_F(Helpers, ConfirmOperation) {
  bool stopped = false;
  // The f switch skips the question altogether: nothing is printed and no input is read, and the
  // input here is empty.
  sdk::cli::Context forced = MakeContext({{"f", "true"}});
  sdk::cli::Context asked = MakeContext({});
  EXPECT_EQ(
      Capture([&](sdk::terminal::UI& ui) { ConfirmOperation("Remove?", forced, ui); }, &stopped),
      "");
  EXPECT_FALSE(stopped);
  // The line end matters: the same "yes" without one is refused further down.
  Capture([&](sdk::terminal::UI& ui) { ConfirmOperation("Remove?", asked, ui); }, &stopped,
          "yes\n");
  EXPECT_FALSE(stopped);
  std::string out = Capture([&](sdk::terminal::UI& ui) { ConfirmOperation("Remove?", asked, ui); },
                            &stopped, "n\n");
  EXPECT_TRUE(stopped);
  EXPECT_NE(out.find("Remove? (Y/N)"), std::string::npos) << out;
  EXPECT_NE(out.find("FAILED\nOperation cancelled\n\n"), std::string::npos) << out;
  // Input that ends, even half-way through a "y", is a refusal and is not asked again.
  for (const char* input : {"", "y", "yes"}) {
    out = Capture([&](sdk::terminal::UI& ui) { ConfirmOperation("Remove?", asked, ui); }, &stopped,
                  input);
    EXPECT_TRUE(stopped) << input;
    // The exact text shows a single prompt. Asking again at the end of input would print it twice
    // or never finish.
    EXPECT_EQ(out, "Remove? (Y/N)> FAILED\nOperation cancelled\n\n") << input;
  }
}

TEST(GetDisplayParameter, BlankCellsBecomeADash) {
  EXPECT_EQ(GetDisplayParameter(""), "-");
  EXPECT_EQ(GetDisplayParameter(" \tx "), "x");
  // The results fit trimming spaces first and tabs second, with no further pass. " \tx " loses its
  // spaces and then the tab, but "\t x" starts with a tab, so the space behind it survives.
  EXPECT_EQ(GetDisplayParameter("\t x"), " x");
  EXPECT_EQ(GetDisplayParameter("a b"), "a b");
}

TEST(IsFlag, MatchesWholeArgumentsWithOneOrTwoHyphens) {
  EXPECT_TRUE(IsFlag("s", {"clusters", "-s"}));
  EXPECT_TRUE(IsFlag("s", {"--s"}));
  // A switch with a value is not a whole-argument match, and a bare "s" without a hyphen is not a
  // flag.
  EXPECT_FALSE(IsFlag("s", {"-s=true"}));
  EXPECT_FALSE(IsFlag("s", {"--silent", "s"}));
  EXPECT_FALSE(IsFlag("s", {}));
  EXPECT_TRUE(IsFlag("export", {"cluster-config", "x", "--export"}));
  EXPECT_TRUE(StringInSlice("b", {"a", "b"}));
  EXPECT_FALSE(StringInSlice("B", {"a", "b"}));
}

TEST(ReadSharedSwitches, ReadsTheRawArgumentsWhateverTheCommandDeclares) {
  // The three switches follow different rules. Quiet needs the whole argument -s, --s, -export or
  // --export, so --export=true asks for the export line without being quiet. For json a value that
  // is no boolean, such as "maybe", still counts as on, while "=false" turns it off. Three hyphens
  // never match.
  struct Case {
    std::vector<std::string> args;
    bool quiet, export_line, json;
  } cases[] = {
      {{"clusters"}, false, false, false},
      {{"regions", "-s"}, true, false, false},  // regions declares no s
      {{"clusters", "--s"}, true, false, false},
      {{"clusters", "-s=true"}, false, false, false},
      {{"cluster-config", "x", "--export"}, true, true, false},
      {{"cluster-config", "x", "-export"}, true, true, false},
      {{"cluster-config", "x", "--export=true"}, false, true, false},
      {{"cluster-config", "x", "-export=1"}, false, true, false},
      {{"cluster-config", "x", "--export=false"}, false, false, false},
      {{"cluster-config", "x", "---export=true"}, false, false, false},
      {{"clusters", "--json"}, false, false, true},
      {{"clusters", "-json"}, false, false, true},
      {{"clusters", "--json=true"}, false, false, true},
      {{"clusters", "--json=maybe"}, false, false, true},
      {{"clusters", "--json=false"}, false, false, false},
      {{"clusters", "---json"}, false, false, false},
      {{"clusters", "--jsonx"}, false, false, false},
  };
  for (const Case& c : cases) {
    SharedSwitches got = ReadSharedSwitches(c.args);
    std::string line = c.args.back();
    EXPECT_EQ(got.quiet, c.quiet) << line;
    EXPECT_EQ(got.export_line, c.export_line) << line;
    EXPECT_EQ(got.json, c.json) << line;
  }
}

TEST(HumanizeDate, PicksTheFirstRowAboveTheDistance) {
  // Nine o'clock UTC, the same moment as the stamp below, so each case's duration is exactly the
  // distance that gets described.
  auto base = std::chrono::system_clock::time_point(
      std::chrono::sys_days(std::chrono::year(2017) / 8 / 1) + std::chrono::hours(9));
  const std::string stamp = "2017-08-01T09:00:00+0000";
  // Distances are divided by the row's unit and cut, not rounded: 150 minutes give 2 hours and 13
  // days give 1 week. 600 days would give 1 year that way, yet the text says 2, so that range has
  // its own wording. Negative durations put the stamp in the future and read "from now".
  struct Case {
    std::chrono::system_clock::duration now_minus_stamp;
    const char* text;
  } cases[] = {
      {seconds(0), "now"},
      {seconds(1), "1 second ago"},
      {seconds(45), "45 seconds ago"},
      {seconds(90), "1 minute ago"},
      {minutes(59), "59 minutes ago"},
      {minutes(150), "2 hours ago"},
      {days(1) + minutes(1), "1 day ago"},
      {days(13), "1 week ago"},
      {days(20), "2 weeks ago"},
      {-days(40), "1 month from now"},
      {-days(100), "3 months from now"},
      {days(600), "2 years ago"},
      {days(800), "2 years ago"},
      {days(1100), "3 years ago"},
      {days(20000), "a long while ago"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(humanizeDate(stamp, base + c.now_minus_stamp), c.text) << c.text;
  // The zone offset counts: 11:00 at +0200 is 09:00 UTC.
  EXPECT_EQ(humanizeDate("2017-08-01T11:00:00+0200", base + minutes(5)), "5 minutes ago");
  // Text that cannot be read as a date comes back unchanged. That includes a "Z" zone, an offset
  // with a colon and a day that does not exist, 30 February.
  for (const char* bad : {"", "yesterday", "2017-08-01T09:00:00Z", "2017-08-01T09:00:00+00:00",
                          "2017-02-30T09:00:00+0000"})
    EXPECT_EQ(humanizeDate(bad, base), bad);
}

TEST_F(Helpers, IsDedicatedUsesItsCacheAndAsksOtherwise) {
  test::FakeHTTP http;
  http.On("GET", "/v1/dedicated/config", 200, R"({"domain":"d.example","dnsIp":"10.0.0.1"})", 2);
  test::FakeContext context;
  context.account.GUID = "acc-1";
  context.iam_token = "Bearer not-a-jwt";
  context.fake_config()->data["api-tq-endpoint"] = "https://tq.test";
  bool stopped = false;
  // Each call builds a new Factory over the same context, so an answer can be remembered only in
  // the context's settings.
  auto ask = [&] {
    bool answer = false;
    Capture(
        [&](sdk::terminal::UI& ui) {
          Factory f{ui, context};
          f.http = &http;
          answer = isDedicated(f);
        },
        &stopped);
    return answer;
  };

  // A stored "false" settles the question, and the request list stays empty.
  context.fake_config()->data["api-is-dedicated"] = "false";
  EXPECT_FALSE(ask());
  EXPECT_TRUE(http.requests.empty());

  // The first answer reads as DNS servers, which it is not; the second as domain and address.
  context.fake_config()->data["api-is-dedicated"] = "yes";
  // "yes" is not accepted as a stored answer, so the service is asked and the result replaces it
  // as "true".
  EXPECT_TRUE(ask());
  EXPECT_EQ(http.requests.size(), 2u);
  EXPECT_EQ(context.fake_config()->data["api-is-dedicated"], "true");
}

TEST_F(Helpers, AssertConfiguredNeedsAnAccount) {
  // A fresh context has no account GUID, which is what the check looks at; setting one is enough
  // to pass.
  test::FakeContext context;
  bool stopped = false;
  EXPECT_EQ(Capture([&](sdk::terminal::UI& ui) { AssertConfigured(context, ui); }, &stopped),
            "FAILED\nThe client is not yet configured. Run `cv login`.\n\n");
  EXPECT_TRUE(stopped);
  context.account.GUID = "acc-1";
  Capture([&](sdk::terminal::UI& ui) { EXPECT_TRUE(AssertConfigured(context, ui)); }, &stopped);
  EXPECT_FALSE(stopped);
}

TEST_F(Helpers, WriteJSONIndentsByFourSpacesWithoutALineEnd) {
  bool stopped = false;
  Json value = {{"name", "a<b"}, {"n", 1}};
  EXPECT_EQ(Capture([&](sdk::terminal::UI& ui) { WriteJSON(value, ui); }, &stopped),
            "{\n    \"name\": \"a\\u003cb\",\n    \"n\": 1\n}");
}

}  // namespace
}  // namespace tq::plugin::commands
