// The trace shows each request to the service as it went out: the request line and the
// headers the service received, with the credentials masked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "tests/support/emulator_process.h"

namespace tq::test {
namespace {

const char kHidden[] = "[PRIVATE DATA HIDDEN]";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

struct Head {
  std::string request_line;
  std::map<std::string, std::string> headers;  ///< lower-case name → value
};

// The request heads dumped after each "REQUEST: [time]" line of the trace.
std::vector<Head> TracedHeads(const std::string& trace) {
  std::vector<Head> heads;
  for (size_t at = trace.find("\nREQUEST: ["); at != std::string::npos;
       at = trace.find("\nREQUEST: [", at + 1)) {
    size_t start = trace.find("]\n", at) + 2;
    size_t end = trace.find("\r\n\r\n", start);
    if (end == std::string::npos) break;
    Head head;
    size_t line_end = trace.find("\r\n", start);
    head.request_line = trace.substr(start, line_end - start);
    while (line_end < end) {
      size_t next = trace.find("\r\n", line_end + 2);
      std::string line = trace.substr(line_end + 2, next - line_end - 2);
      size_t colon = line.find(": ");
      head.headers[Lower(line.substr(0, colon))] =
          colon == std::string::npos ? "" : line.substr(colon + 2);
      line_end = next;
    }
    heads.push_back(std::move(head));
  }
  return heads;
}

TEST(RequestTrace, EachTracedRequestIsTheOneTheServiceReceived) {
  EmulatorSession session;
  ASSERT_EQ(session.Start(), "");
  ASSERT_EQ(session.Login(), "");
  ASSERT_EQ(session.emulator().Control("POST", "seed", Json{{"clusters", 1}}).status, 201);
  ASSERT_EQ(session.emulator().Control("DELETE", "requests").status, 204);

  ProcessResult r = session.Run({"webhook-create", "--cluster", "cluster-00001", "--type", "slack",
                                 "--url", "https://hooks.example/T1"},
                                {{"CORVEL_TRACE", "true"}});
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  std::vector<Head> traced = TracedHeads(r.err);
  ASSERT_FALSE(traced.empty()) << r.err;
  EXPECT_NE(traced.back().request_line.find("POST /v1/clusters/cluster-00001/webhooks "),
            std::string::npos);

  // Each dump against the next received request with its request line.
  Json received = session.emulator().Control("GET", "requests").json()["requests"];
  size_t next = 0;
  for (const Head& head : traced) {
    SCOPED_TRACE(head.request_line);
    while (next < received.size() && received[next]["method"].get<std::string>() + " " +
                                             received[next]["path"].get<std::string>() +
                                             " HTTP/1.1" !=
                                         head.request_line) {
      ++next;
    }
    ASSERT_LT(next, received.size()) << "not received";
    std::map<std::string, std::string> wire;
    for (const auto& [name, value] : received[next++]["headers"].items())
      wire[Lower(name)] = value.get<std::string>();
    // libcurl's own offer of compressed answers is the only header the dump does not show.
    wire.erase("accept-encoding");
    ASSERT_EQ(wire.size(), head.headers.size()) << r.err;
    for (const auto& [name, value] : head.headers) {
      ASSERT_TRUE(wire.count(name)) << name;
      if (value == kHidden) {
        EXPECT_FALSE(wire[name].empty()) << name;
      } else {
        EXPECT_EQ(wire[name], value) << name;
      }
    }
    EXPECT_EQ(head.headers.at("authorization"), kHidden);
  }
}

}  // namespace
}  // namespace tq::test
