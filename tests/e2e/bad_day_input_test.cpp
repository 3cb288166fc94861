// What comes from outside on a bad day: a `--file` that is no file or no sensible YAML,
// messages due while `--json` is asked for, terminal controls in the command line, text
// that is not UTF-8, and input that ends at a question.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"

namespace tq::test {
namespace {

class BadDayInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
  }

  std::string File(const std::string& name, const std::string& text) {
    std::string path = session_.home() + "/" + name;
    test::WriteFile(path, text);
    return path;
  }

  Json Settings() const { return EmulatorSession::ReadJSONFile(session_.PluginConfigPath()); }

  size_t ClusterRequests() {
    Json list = session_.emulator().Control("GET", "requests?path=/v1/clusters").json();
    return list["requests"].size();
  }

  EmulatorSession session_;
};

// A flow of `levels` sequences on line 3 of an otherwise fine file.
std::string Nested(int levels) {
  return "name: c1\nlocation: dal10\nmachine-type: " + std::string(levels, '[') +
         std::string(levels, ']') + "\n";
}

// Ten aliases to ten aliases to ... : a few hundred bytes that repeat ten billion values.
std::string AliasBomb() {
  std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 10; ++i) {
    const std::string name = std::to_string(i), previous = std::to_string(i - 1);
    text.append("a").append(name).append(": &a").append(name).append(" [");
    for (int k = 0; k < 10; ++k) text.append(k ? ", *a" : "*a").append(previous);
    text.append("]\n");
  }
  return text + "name: c1\n";
}

TEST_F(BadDayInput, FileThatIsNoRegularFileOrTooLargeOrTooDeepIsRefused) {
  const std::string fifo = session_.home() + "/fifo.yml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string dir = session_.home() + "/dir.yml";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string large = File("large.yml", "name: c1\n" + std::string(1024 * 1024, '#'));
  const std::string deep = File("deep.yml", Nested(65));
  std::string block = "name: c1\n";
  for (int i = 0; i < 65; ++i) block += std::string(i, ' ') + "k:\n";
  const std::string deep_block = File("deep-block.yml", block + std::string(65, ' ') + "v: 1\n");
  const std::string bomb = File("bomb.yml", AliasBomb());
  // The mapping, its two keys, "c1" and the list are five values: item 9996, on line 9998,
  // is the 10001st.
  std::string values = "name: c1\nlist:\n";
  for (int i = 0; i < 10000; ++i) values += "- x\n";
  const std::string many = File("many.yml", values);
  // Nested flows keep every token in the reader's memory until they close.
  std::string pending = "name: c1\nlist: [[";
  for (int i = 0; i < 100; ++i) pending += std::string(1000, 'x') + ", ";
  const std::string unclosed = File("unclosed.yml", pending + "x]]\n");

  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {fifo, fifo + " is not a regular file"},
      {"/dev/zero", "/dev/zero is not a regular file"},
      {dir, dir + " is not a regular file"},
      {large, large + " is larger than 1024 KiB"},
      {deep, deep + " is not usable YAML: line 3: nested deeper than 64 levels"},
      {deep_block, deep_block + " is not usable YAML: line 66: nested deeper than 64 levels"},
      {bomb, bomb + " is not usable YAML: line 4: aliases repeat more than 10000 values"},
      {many, many + " is not usable YAML: line 9998: more than 10000 values"},
      {unclosed,
       unclosed + " is not usable YAML: line 2: more than 64 KiB without a complete value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ProcessResult r = session_.Run({"cluster-create", "--file", c.path});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "Creating cluster...\nFAILED\n" + c.message + "\n\n\n");
    EXPECT_EQ(r.exit_status, 1);
    r = session_.Run({"worker-add", "--file", c.path});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "FAILED\n" + c.message + "\n\n\n");
    EXPECT_EQ(r.exit_status, 1);
  }
  EXPECT_EQ(ClusterRequests(), 0u);
}

TEST_F(BadDayInput, FileWithinTheBoundsIsRead) {
  // Nesting at the bound, aliases, and a link to a regular file are all fine.
  const std::string file = File("fine.yml",
                                "where: &where dal10\nname: c1\nlocation: *where\n"
                                "machine-type: u2c.2x4\nworkerNum: 2\nextra: " +
                                    std::string(63, '[') + std::string(63, ']') + "\n");
  const std::string link = session_.home() + "/link.yml";
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  ProcessResult r = session_.Run({"cluster-create", "--file", link});
  EXPECT_EQ(r.out, "Creating cluster...\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  Json state = session_.emulator().Control("GET", "state").json();
  EXPECT_NE(state.dump().find("dal10"), std::string::npos) << state;
}

TEST_F(BadDayInput, ANumberOfWorkersThatIsNoWholeNumberFailsBeforeAnyRequest) {
  ASSERT_EQ(session_.emulator().Control("POST", "seed", Json{{"clusters", 1}}).status, 201);
  const std::vector<std::string> standard = {
      "cluster-create", "--name", "c1", "--machine-type", "u2c.2x4", "--location", "dal10"};
  const std::string file = File("workers.yml", "name: c1\nworkerNum: 3x\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--workers", "notanumber"},
       "Creating cluster...\nFAILED\nParameter --workers must be a whole number, not "
       "\"notanumber\"\n\n\n"},
      {{"--workers", "3x"},
       "Creating cluster...\nFAILED\nParameter --workers must be a whole number, not "
       "\"3x\"\n\n\n"},
      {{"--workers=99999999999"},
       "Creating cluster...\nFAILED\nParameter --workers must be a whole number, not "
       "\"99999999999\"\n\n\n"},
      {{"--workers", ""},
       "Creating cluster...\nFAILED\nParameter --workers must be a whole number, not "
       "\"\"\n\n\n"},
      {{"--file", file},
       "Creating cluster...\nFAILED\n" + file +
           ": yaml: line 2: cannot read \"3x\" as an integer for \"workerNum\"\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = standard;
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = session_.Run(args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exit_status, 1);
  }
  ProcessResult r = session_.Run({"worker-add", "--cluster", kCluster, "--workers", "2.5"});
  EXPECT_EQ(r.out, "FAILED\nParameter --workers must be a whole number, not \"2.5\"\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  Json list = session_.emulator().Control("GET", "requests").json();
  for (const Json& request : list["requests"]) {
    EXPECT_FALSE(request["method"] == "POST" && request["path"] != "/oidc/token") << request;
  }
  // Whole numbers are taken, a sign included.
  r = session_.Run({"worker-add", "--cluster", kCluster, "--workers", "+2"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
}

TEST_F(BadDayInput, JSONOutputStaysJSONWhenMessagesAndTheReminderAreDue) {
  ASSERT_EQ(session_.emulator().Control("POST", "seed", Json{{"clusters", 2}}).status / 100, 2);
  ASSERT_EQ(
      session_.emulator().Control("PUT", "settings", Json{{"latestVersion", "0.1.402"}}).status,
      200);
  ASSERT_EQ(session_.emulator()
                .Control("PUT", "messages",
                         Json::array({Json{{"id", "1"}, {"message", "Maintenance on Sunday."}}}))
                .status,
            200);
  const std::string notes =
      "Maintenance on Sunday.\n\n"
      "\nPlugin version 0.1.402 is now available. To update run: cv plugin update tessaro -r "
      "Corvel\n\n";

  for (const char* json : {"--json", "-json", "--json=true"}) {
    SCOPED_TRACE(json);
    // Due again: shown neither recently nor ever.
    Json settings = Settings();
    settings.erase("user-messages-printed-at");
    settings.erase("latest-prod-version-informed");
    EmulatorSession::WriteJSONFile(session_.PluginConfigPath(), settings);

    ProcessResult with = session_.Run({"clusters", json});
    EXPECT_EQ(with.exit_status, 0) << with.out << with.err;
    EXPECT_EQ(with.err, notes);
    EXPECT_TRUE(Json::accept(with.out)) << with.out;
    // Remembered as shown, so the next run has none.
    settings = Settings();
    EXPECT_NE(settings.value("user-messages-printed-at", ""), "") << settings;
    EXPECT_NE(settings.value("latest-prod-version-informed", ""), "") << settings;

    ProcessResult without = session_.Run({"clusters", json});
    EXPECT_EQ(without.err, "");
    EXPECT_EQ(with.out, without.out);
  }

  // Without the switch they stay on standard output.
  Json settings = Settings();
  settings.erase("user-messages-printed-at");
  EmulatorSession::WriteJSONFile(session_.PluginConfigPath(), settings);
  ProcessResult r = session_.Run({"kube-versions"});
  EXPECT_EQ(r.out.rfind("Maintenance on Sunday.\n\n", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(BadDayInput, TheParsersMessagesShowTerminalControlsHarmlessly) {
  ProcessResult r = session_.Run({"x\x1b]0;T\a", "-s"});
  EXPECT_EQ(r.err, "No help topic for 'x^[]0;T^G'\n");
  EXPECT_EQ(r.exit_status, 3);
  r = session_.Run({"help",
                    "y\x9b"
                    "2J",
                    "-s"});
  EXPECT_EQ(r.err, "No help topic for 'y\\x9b2J'\n");
  r = session_.Run({"clusters", "--x\x1b[2J", "-s"});
  EXPECT_EQ(r.out.rfind("Incorrect Usage: flag provided but not defined: -x^[[2J\n\n", 0), 0u)
      << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(BadDayInput, AnEndpointThatIsNotUTF8IsRefusedInPlainWords) {
  const std::string before = ReadFile(session_.PluginConfigPath());
  ProcessResult r = session_.Run({"init", "--host", "http://127.0.0.1:1/\xff", "--insecure", "-s"});
  EXPECT_EQ(r.out,
            "Using user provided API endpoint: http://127.0.0.1:1/\xff\n"
            "FAILED\nThe endpoint is not valid UTF-8: \"http://127.0.0.1:1/\\ufffd\"\n\n\n");
  EXPECT_EQ(r.out.find("json.exception"), std::string::npos);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(ReadFile(session_.PluginConfigPath()), before);

  // The same text as a settings override reaches the same check.
  r = session_.Run({"clusters", "-s"},
                   {{"api-manual-init", "true"}, {"api-tq-endpoint", "http://127.0.0.1:1/\xff"}});
  EXPECT_EQ(r.out, "FAILED\nThe endpoint is not valid UTF-8: \"http://127.0.0.1:1/\\ufffd\"\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(BadDayInput, InputThatEndsAtAQuestionLeavesNothingAfterTheMarker) {
  ASSERT_EQ(session_.Run({"cluster-create", "--name", "c1"}).exit_status, 0);
  for (const std::optional<std::string>& input :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    ProcessResult r = session_.Run({"cluster-rm", "c1"}, {}, input);
    EXPECT_EQ(r.out, "Remove the cluster? [c1] (Y/N)> FAILED\nOperation cancelled\n\n\n");
    EXPECT_EQ(r.exit_status, 1);
  }
  // An empty answer is an answer: its line is ended.
  ProcessResult r = session_.Run({"cluster-rm", "c1"}, {}, std::string("\n"));
  EXPECT_EQ(r.out, "Remove the cluster? [c1] (Y/N)> \nFAILED\nOperation cancelled\n\n\n");
}

TEST_F(BadDayInput, QuestionsShowTerminalControlsHarmlessly) {
  ProcessResult r = session_.Run({"cluster-update", "c1\x1b]0;T\x07"}, {}, std::string("n\n"));
  EXPECT_NE(r.out.find(" server c1^[]0;T^G to the default version? (Y/N)> n\nFAILED\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  session_.OnStaging();
  ControlAnswer a = session_.emulator().Control(
      "POST", "answers",
      Json{
          {"method", "GET"},
          {"path", "/v1/regions"},
          {"status", 200},
          {"json", Json{{"regions", Json::array({Json{{"name", "us-south"}, {"alias", "dallas"}},
                                                 Json{{"name", "zz\u009b2J"}, {"alias", ""}}})}}}});
  ASSERT_EQ(a.status, 201) << a.body;
  r = session_.Run({"region-set"}, {}, std::string("1\n"));
  EXPECT_NE(r.out.find("2. zz\\x9b2J\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(BadDayInput, TextThatIsNotUTF8IsRefusedBeforeAnyRequest) {
  const std::string file = File("bad.yml", "location: dal10\nname: \"c\xff\"\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"cluster-create", "--name", "c\xff"},
       "FAILED\nThe value of --name is not valid UTF-8.\n\n\n"},
      {{"cluster-create", "--name", "c1", "--kube-version=1.\xc0"},
       "FAILED\nThe value of --kube-version is not valid UTF-8.\n\n\n"},
      {{"cluster-rm", "-f", "c\xff"}, "FAILED\nArgument 1 is not valid UTF-8.\n\n\n"},
      {{"cluster-create", "--file", file},
       "Creating cluster...\nFAILED\n" + file +
           ": yaml: line 2: the value of \"name\" is not valid UTF-8\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ProcessResult r = session_.Run(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exit_status, 1);
  }
  EXPECT_EQ(ClusterRequests(), 0u);
}

}  // namespace
}  // namespace tq::test
