// How many connections one command opens to the service.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/emulator_process.h"

namespace tq::test {
namespace {

// The client ports of the recorded requests, in order, with their paths.
std::vector<std::pair<std::string, int>> Recorded(const EmulatorSession& session) {
  std::vector<std::pair<std::string, int>> out;
  Json list = session.emulator().Control("GET", "requests").json();
  for (const Json& r : list["requests"])
    out.emplace_back(r["path"].get<std::string>(), r["clientPort"].get<int>());
  return out;
}

TEST(Connections, AllRequestsOfOneCommandShareOneTLSConnection) {
  EmulatorSession session;
  ASSERT_EQ(session.Start(/*tls=*/true), "");
  ASSERT_EQ(session.Login(), "");
  ASSERT_EQ(session.emulator().Control("POST", "seed", Json{{"clusters", 3}}).status, 201);
  for (const char* args : {"-s", "--json"}) {
    ASSERT_EQ(session.emulator().Control("DELETE", "requests").status, 204);
    ProcessResult r = session.Run({"clusters", args});
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    std::vector<std::pair<std::string, int>> requests = Recorded(session);
    std::set<std::string> paths;
    std::set<int> ports;
    for (const auto& [path, port] : requests) {
      paths.insert(path);
      ports.insert(port);
    }
    // The endpoint validation and the listing, made by different clients in the process.
    EXPECT_TRUE(paths.count("/v1/config") && paths.count("/v1/clusters")) << args;
    EXPECT_EQ(ports.size(), 1u) << args << ": " << requests.size() << " requests";
  }
}

}  // namespace
}  // namespace tq::test
