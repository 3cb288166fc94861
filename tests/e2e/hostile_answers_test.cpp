// Answers a hostile server could give: nested past any real document, or redirecting
// elsewhere. The command fails with a clear message and leaves every file as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"

namespace tq::test {
namespace {

class HostileAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
    // A first command settles the settings (endpoint validated, messages cached).
    ASSERT_EQ(session_.Run({"clusters"}).exit_status, 0);
  }

  // Registers a prepared response with the emulator for a later run to receive. A failed assertion
  // here leaves just this helper, not the calling test, so the caller would go on against the
  // emulator's normal answer.
  void Answer(const Json& answer) {
    ControlAnswer a = session_.emulator().Control("POST", "answers", answer);
    ASSERT_EQ(a.status, 201) << a.body;
  }

  // Returns whole file contents, so comparing two results with == finds a change in any byte of
  // the three files.
  std::vector<std::string> Files() const {
    return {ReadFile(session_.PluginConfigPath()), ReadFile(session_.HostConfigPath()),
            ReadFile(session_.CFConfigPath())};
  }

  EmulatorSession session_;
};

TEST_F(HostileAnswers, NestedAnswerFailsClearlyAndChangesNoFile) {
  // The brackets balance and another member follows them, so the text is complete JSON and depth
  // is the one reason to reject it: the object plus 100000 arrays makes 100001 levels against a
  // limit of 512.
  const std::string nested =
      "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"b\":1}";
  for (const char* path : {"/v1/clusters", "/v1/kube-versions"}) {
    SCOPED_TRACE(path);
    Answer({{"method", "GET"}, {"path", path}, {"status", 200}, {"body", nested}});
    auto before = Files();
    // The std::string makes == compare characters; two const char* would compare addresses.
    ProcessResult r =
        session_.Run({path == std::string("/v1/clusters") ? "clusters" : "kube-versions"});
    EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    // Signal 0 means the process ended by itself, so parsing did not overflow the stack.
    EXPECT_EQ(r.signal, 0);
    EXPECT_NE(r.out.find("FAILED"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(path + std::string(" is not usable JSON: nested deeper than 512 levels")),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Files(), before);
  }
}

// `count` copies of `item` joined by commas.
std::string Repeat(const std::string& item, std::size_t count) {
  std::string out;
  out.reserve(count * (item.size() + 1));
  for (std::size_t i = 0; i < count; ++i) out.append(i ? "," : "").append(item);
  return out;
}

TEST_F(HostileAnswers, ManyRecordsFromASmallAnswerFailClearlyInBoundedMemory) {
  ASSERT_EQ(session_.emulator().Control("POST", "seed", Json{{"clusters", 1}}).status, 201);
  const std::string workers = std::string("/v1/clusters/") + kCluster + "/workers";
  struct Case {
    std::vector<std::string> args;
    std::string path;
    std::string body;
    std::string reason;
  } cases[] = {
      // 8 MB and 4 MB; from 64 KiB on the quick decoder reads first.
      {{"clusters"},
       "/v1/clusters",
       "[" + Repeat("{}", 4'000'000) + "]",
       "is not usable JSON: more than 1000000 values"},
      {{"workers", kCluster},
       workers,
       "[" + Repeat("{}", 2'000'000) + "]",
       "is not usable JSON: more than 1000000 values"},
      {{"workers", kCluster},
       workers,
       "[" + Repeat("{}", 150'000) + "]",
       "holds more than 100000 records"},
      {{"clusters", "--json"},
       "/v1/clusters",
       "[" + Repeat("null", 100'001) + "]",
       "holds more than 100000 records"},
      {{"kube-versions"},
       "/v1/kube-versions",
       "[{\"x\":[" + Repeat("0", 1'000'000) + "]}]",
       "is not usable JSON: more than 1000000 values"},
      {{"cluster-get", kCluster},
       "/v1/clusters/" + std::string(kCluster) + "?showResources=false",
       "{\"addons\":[" + Repeat("{}", 100'001) + "]}",
       "holds more than 100000 records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.reason);
    Answer({{"method", "GET"}, {"path", c.path}, {"status", 200}, {"body", c.body}});
    std::vector<std::string> args = c.args;
    args.push_back("-s");
    ProcessResult r = session_.Run(args);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1) << r.err;
    const std::string failure =
        "FAILED\nthe answer from " + session_.emulator().url() + c.path + " " + c.reason + "\n\n\n";
    const std::size_t at = r.out.find("FAILED");
    ASSERT_NE(at, std::string::npos) << r.out.substr(0, 300);
    EXPECT_EQ(r.out.substr(at), failure);
    // A sanitizer build needs more than the plain one, which stays near 100 MB.
    EXPECT_LT(r.max_rss_kib, 512 * 1024);
  }
}

// An OSC 52 clipboard write with C1 controls, and one with ESC and BEL.
const char kClipboardC1[] =
    "\xc2\x9d"
    "52;c;SGk=\xc2\x9c";
const char kClipboardEsc[] = "\x1b]52;c;SGk=\x07";

bool HasTerminalControls(const std::string& text) {
  return text.find('\x1b') != std::string::npos || text.find('\x07') != std::string::npos ||
         text.find("\xc2\x9d") != std::string::npos || text.find("\xc2\x9c") != std::string::npos;
}

TEST_F(HostileAnswers, JSONOutputEscapesC1ControlsAsTheSameValue) {
  const std::string name = std::string("c1 ") + kClipboardC1;
  Json small = Json::array({Json{{"id", "a1"}, {"name", name}}});
  // From 64 KiB on the records are decoded and written the quick way.
  Json large = Json::array();
  for (int i = 0; i < 200; ++i) large.push_back({{"id", std::string(400, 'x')}, {"name", name}});
  struct Case {
    std::vector<std::string> args;
    std::string path;
    Json answer;
  } cases[] = {
      {{"clusters", "--json"}, "/v1/clusters", small},
      {{"clusters", "--json"}, "/v1/clusters", large},
      {{"cluster-get", "a1", "--json"}, "/v1/clusters/a1", small[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.answer.dump().size()));
    Answer({{"method", "GET"}, {"path", c.path}, {"status", 200}, {"json", c.answer}});
    std::vector<std::string> args = c.args;
    args.push_back("-s");
    ProcessResult r = session_.Run(args);
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_FALSE(HasTerminalControls(r.out));
    EXPECT_NE(r.out.find("\"c1 \\u009d52;c;SGk=\\u009c\""), std::string::npos) << r.out;
    Json printed = Json::parse(r.out, nullptr, false);
    EXPECT_EQ(printed.is_array() ? printed[0]["name"] : printed["name"], name);
  }
}

TEST_F(HostileAnswers, TheTraceShowsServiceTextWithTerminalControlsHarmlessly) {
  const std::string body = std::string("broken ") + kClipboardEsc + " " + kClipboardC1;
  struct Case {
    std::vector<std::string> args;
    std::string path;
  } cases[] = {
      {{"cluster-get", "a1", "-s"}, "/v1/clusters/a1"},
      {{"regions"}, "/v1/regions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Answer({{"method", "GET"}, {"path", c.path}, {"status", 500}, {"body", body}});
    ProcessResult r = session_.Run(c.args, {{"CORVEL_TRACE", "true"}});
    EXPECT_EQ(r.exit_status, 1) << r.out;
    EXPECT_NE(r.err.find("broken ^[]52;c;SGk=^G \\x9d52;c;SGk=\\x9c"), std::string::npos) << r.err;
    EXPECT_FALSE(HasTerminalControls(r.err)) << r.err;
    EXPECT_FALSE(HasTerminalControls(r.out)) << r.out;
    // The heads of a traced request keep their line ends.
    if (c.args[0] == "cluster-get") {
      EXPECT_NE(r.err.find(" HTTP/1.1\r\n"), std::string::npos);
    }
  }
}

TEST_F(HostileAnswers, AnErrorPageShowsAtMostItsFirstLineOf200Bytes) {
  const std::string long_line(5 << 20, 'x');
  struct Case {
    std::vector<std::string> args;
    std::string path;
    std::string body;
    std::string shown;
  } cases[] = {
      {{"cluster-get", "a1", "-s"}, "/v1/clusters/a1", long_line, std::string(200, 'x') + "..."},
      {{"cluster-get", "a1", "-s"},
       "/v1/clusters/a1",
       "<h1>Bad gateway</h1>\r\n" + long_line,
       "<h1>Bad gateway</h1>"},
      {{"kube-versions"},
       "/v1/kube-versions",
       "Service Unavailable\n\n" + long_line,
       "Service Unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.substr(0, 20));
    Answer({{"method", "GET"}, {"path", c.path}, {"status", 502}, {"body", c.body}});
    // Asked once: a 502 is otherwise asked again, and the page answers only once.
    ProcessResult r = session_.Run(c.args, {{"CORVEL_TQ_RETRIES", "0"}});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_LT(r.out.size(), 1000u);
    EXPECT_NE(
        r.out.find("Error response from server. Status code: 502; message: " + c.shown + "\n"),
        std::string::npos)
        << r.out.substr(0, 1000);
  }
}

TEST_F(HostileAnswers, RedirectToAnotherHostIsRefusedAndItReceivesNothing) {
  HTTPServer other;
  // The handler runs on a server thread while the test reads the count, hence the atomic.
  std::atomic<int> requests{0};
  // The pattern matches every path, so a followed GET is counted wherever it lands.
  other.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content("[]", "application/json");
  });
  other.Start();
  const std::string target = "http://localhost:" + std::to_string(other.port()) + "/v1/clusters";
  Answer({{"method", "GET"},
          {"path", "/v1/clusters"},
          {"status", 307},
          {"headers", {{"Location", target}}},
          {"body", ""}});
  ProcessResult r = session_.Run({"clusters"});
  EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("redirect to \"" + target + "\" refused"), std::string::npos) << r.out;
  EXPECT_EQ(requests, 0);
}

// Room is made for the length an answer announces, but memory is taken only as it arrives:
// 200 MB announced, 1 MiB sent, then the connection ends.
TEST_F(HostileAnswers, AnAnswerShorterThanItsLengthFailsWithoutTheMemoryItAnnounced) {
  HTTPServer liar;
  liar.server().Get("/v1/config", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  liar.server().Get("/v1/clusters", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(200'000'000, "application/json",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               static const std::string part(64 << 10, '[');
                               if (offset >= (1 << 20)) return false;
                               return sink.write(part.data(), part.size());
                             });
  });
  liar.Start();
  const ProcessResult usual = session_.Run({"clusters", "-s"});
  ProcessResult r = session_.Run({"clusters", "-s"},
                                 {{"api-tq-endpoint", liar.URL()}, {"CORVEL_TQ_RETRIES", "0"}});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("FAILED"), std::string::npos) << r.out;
  EXPECT_LT(r.max_rss_kib, usual.max_rss_kib + 64 * 1024);
}

TEST_F(HostileAnswers, SilentServerOnTheValidationRequestEndsAfterTheTimeout) {
  SilentServer silent;
  auto start = std::chrono::steady_clock::now();
  ProcessResult r = session_.Run(
      {"clusters"}, {{"api-tq-endpoint", "http://127.0.0.1:" + std::to_string(silent.port())},
                     {"CORVEL_TQ_TIMEOUT", "1"}});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("FAILED"), std::string::npos) << r.out;
  // The span covers process start too, so the bound is loose; a steady clock keeps system time
  // changes out of it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace tq::test
