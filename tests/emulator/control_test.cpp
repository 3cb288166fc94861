#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "tests/emulator/emulator_in_process.h"

namespace tq::emulator {
namespace {

class ControlTest : public EmulatorTest {
 protected:
  // The path is relative to /_emulator/ and may carry a query. A method outside the four named
  // ones is sent as GET, and DELETE and GET ignore the body. The result is empty when no response
  // arrived, so it has to be tested before use wherever that can happen.
  httplib::Result Control(const std::string& method, const std::string& path, const Json& body) {
    httplib::Client client = Client();
    // A null body becomes empty text, not the JSON word null; an empty object is still sent as {}.
    std::string text = body.is_null() ? "" : EncodeJSON(body);
    std::string full = "/_emulator/" + path;
    if (method == "POST") return client.Post(full, text, "application/json");
    if (method == "PUT") return client.Put(full, text, "application/json");
    if (method == "PATCH") return client.Patch(full, text, "application/json");
    if (method == "DELETE") return client.Delete(full);
    return client.Get(full);
  }

  // The fatal assertions need a void function, and they leave only this helper: the calling test
  // runs on after a failure here.
  void Queue(const Json& answer) {
    auto res = Control("POST", "answers", answer);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;
  }

  // The query includes its own question mark. Without a response the result is a null Json, whose
  // size is 0.
  Json Requests(const std::string& query = "") {
    auto res = Control("GET", "requests" + query, nullptr);
    return res ? Json::parse(res->body)["requests"] : Json();
  }
};

TEST_F(ControlTest, SeededClustersAreListedInOneAnswer) {
  auto res = Control("POST", "seed", Json{{"clusters", 10000}, {"workers", 1}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 201) << res->body;
  EXPECT_EQ(Json::parse(res->body)["created"], 10000);
  Json listed = Expect(200, "GET", "/v1/clusters");
  ASSERT_EQ(listed.size(), 10000u);
  // Numbers start at 1 and are padded to five digits, so index i holds number i + 1: index 42 is
  // cluster-00043, the one deleted below.
  EXPECT_EQ(listed[0]["name"], "cluster-00001");
  EXPECT_EQ(listed[9999]["name"], "cluster-10000");
  EXPECT_EQ(listed[42]["state"], "normal");
  EXPECT_EQ(listed[42]["workerCount"], 1);
  // Listings stay right after a change to one of them.
  Expect(204, "DELETE", "/v1/clusters/cluster-00043");
  // The deleted cluster keeps its place in the list because the clock is not advanced, so the same
  // index still finds it.
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters")[42]["state"], "deleting");
  // A second seed continues the names; another region has its own.
  Control("POST", "seed", Json{{"clusters", 2}});
  // Numbering goes on from 10000, not from the count of clusters left: two more give 10001 and
  // 10002.
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters").back()["name"], "cluster-10002");
  Control("POST", "seed", Json{{"clusters", 3}, {"region", "eu-de"}, {"prefix", "fra"}});
  // Expect sends the default region us-south, so this listing passes its own headers.
  auto eu = Client().Get("/v1/clusters", Headers("eu-de"));
  ASSERT_TRUE(eu);
  // Only the three seeded for eu-de appear, none of the 10,002 from the other region.
  EXPECT_EQ(Json::parse(eu->body).size(), 3u);
  EXPECT_EQ(Control("POST", "seed", Json{{"clusters", -1}})->status, 400);
  EXPECT_EQ(Control("POST", "seed", Json{{"clusters", 1}, {"region", "mars"}})->status, 400);
}

TEST_F(ControlTest, ResetEmptiesTheServiceButKeepsLogins) {
  // This first call also fetches and caches the token, so the listing after the reset uses one
  // issued before it.
  Expect(201, "POST", "/v1/clusters", Json{{"name", "c"}});
  // No request asks for this path, so the answer is still queued when the reset comes.
  Queue(Json{{"path", "/v1/never"}, {"status", 500}});
  ASSERT_EQ(Control("POST", "reset", nullptr)->status, 204);
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters"), Json::array());  // the token still works
  EXPECT_EQ(Json::parse(Control("GET", "answers", nullptr)->body), Json::array());
  // Control calls are not logged, so the reset and the reading of the answers do not count, and
  // the POST from before the reset is gone.
  EXPECT_EQ(Requests().size(), 1u);  // only the listing after the reset
}

TEST_F(ControlTest, CannedAnswersServeTheNextMatchingRequests) {
  // Both answers are queued before any request, on the same path, so the method alone decides
  // which one applies. The two GETs must not use up the one for POST.
  Queue(Json{{"method", "GET"},
             {"path", "/v1/clusters"},
             {"status", 503},
             {"headers", {{"Retry-After", "1"}}},
             {"body", "<html>down</html>"},
             {"times", 2}});
  Queue(Json{{"method", "POST"},
             {"path", "/v1/clusters"},
             {"status", 409},
             {"json", {{"incidentID", "i"}}}});
  for (int i = 0; i < 2; ++i) {
    auto res = Send("GET", "/v1/clusters");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    EXPECT_EQ(res->body, "<html>down</html>");
    EXPECT_EQ(res->get_header_value("Retry-After"), "1");
  }
  // With "times" at 2, the third GET reaches the real service.
  EXPECT_EQ(Send("GET", "/v1/clusters")->status, 200);  // used up
  auto posted = Send("POST", "/v1/clusters", Json{{"name", "x"}});
  EXPECT_EQ(posted->status, 409);
  // An answer given as "json" gets the JSON content type without a header of its own.
  EXPECT_EQ(posted->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(Json::parse(posted->body)["incidentID"], "i");

  // A path with a query matches only that query; any method with "*".
  Queue(Json{{"method", "*"}, {"path", "/v1/clusters/c?showResources=true"}, {"status", 418}});
  // The other query does not match, so the service answers itself: no cluster c exists, hence 404.
  // The queued 418 stays available for the next line.
  EXPECT_EQ(Send("GET", "/v1/clusters/c?showResources=false")->status, 404);
  EXPECT_EQ(Send("GET", "/v1/clusters/c?showResources=true")->status, 418);

  // Token services and the repository listing can be steered too.
  Queue(Json{{"path", "/cv/list/tessaro"}, {"status", 200}, {"body", "[]"}});
  // The queued answer names no method and still matches this GET, which carries no login headers.
  EXPECT_EQ(Client().Get("/cv/list/tessaro")->body, "[]");

  // A path is required, and 42 on the next line is refused as a status.
  EXPECT_EQ(Control("POST", "answers", Json{{"status", 200}})->status, 400);
  EXPECT_EQ(Control("POST", "answers", Json{{"path", "/x"}, {"status", 42}})->status, 400);
}

TEST_F(ControlTest, CannedDelayAndDroppedConnection) {
  Queue(Json{{"path", "/v1/regions"}, {"delayMs", 300}});
  auto start = std::chrono::steady_clock::now();
  auto slow = Client().Get("/v1/regions");
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->status, 200);  // served normally after the delay
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

  Queue(Json{{"path", "/v1/regions"}, {"fault", "close"}});
  auto dropped = Client().Get("/v1/regions");
  EXPECT_FALSE(dropped);
  auto next = Client().Get("/v1/regions");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

// Sends a GET of `path` on a fresh connection; the result of the first read of the answer,
// with errno in `*error` when it failed.
long RawGet(int port, const std::string& path, int* error) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -2;
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[256];
  long n = ::recv(fd, buffer, sizeof buffer, 0);
  *error = n < 0 ? errno : 0;
  ::close(fd);
  return n;
}

TEST_F(ControlTest, FaultsCloseOrResetTheConnectionOfTheNextRequests) {
  Queue(Json{{"path", "/v1/regions"}, {"fault", "reset"}, {"times", 2}});
  Queue(Json{{"path", "/v1/regions"}, {"fault", "close"}});
  int error = 0;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(RawGet(emulator_->Port(), "/v1/regions", &error), -1);
    EXPECT_EQ(error, ECONNRESET);
  }
  EXPECT_EQ(RawGet(emulator_->Port(), "/v1/regions", &error), 0);  // closed, no answer
  EXPECT_GT(RawGet(emulator_->Port(), "/v1/regions", &error), 0);  // served again
  EXPECT_EQ(Requests().size(), 4u);

  EXPECT_EQ(Control("POST", "answers", Json{{"path", "/x"}, {"fault", "hang"}})->status, 400);
}

TEST_F(ControlTest, DroppedConnectionOverTLS) {
  options_.tls = true;
  options_.cert_dir = Scratch() + "/certs";
  Restart();
  Queue(Json{{"path", "/v1/regions"}, {"fault", "close"}});
  httplib::Client client = Client();
  EXPECT_FALSE(client.Get("/v1/regions"));
  auto next = client.Get("/v1/regions");
  ASSERT_TRUE(next) << httplib::to_string(next.error());
  EXPECT_EQ(next->status, 200);
}

TEST_F(ControlTest, RequestsAreRecordedWithHeadersAndBody) {
  Expect(201, "POST", "/v1/clusters?x=1", Json{{"name", "rec"}});
  // The answer is not checked; the call is here to leave a second log entry.
  Client().Post("/oidc/token", "grant_type=refresh_token&refresh_token=nope",
                "application/x-www-form-urlencoded");
  Json all = Requests();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["method"], "POST");
  EXPECT_EQ(all[0]["path"], "/v1/clusters?x=1");
  EXPECT_EQ(all[0]["headers"]["X-Region"], "us-south");
  // Token returns the cached value, so this is the same token the request carried.
  EXPECT_EQ(all[0]["headers"]["Authorization"], "Bearer " + Token());
  // The client sent no such header; the log must not show entries added on the server side.
  EXPECT_FALSE(all[0]["headers"].contains("REMOTE_ADDR"));
  // The body is logged as text, so it has to be parsed a second time.
  EXPECT_EQ(Json::parse(all[0]["body"].get<std::string>())["name"], "rec");
  EXPECT_EQ(all[1]["path"], "/oidc/token");
  // The filter accepts /oidc for the logged path /oidc/token, so a leading part is enough.
  EXPECT_EQ(Requests("?path=/oidc").size(), 1u);
  Control("DELETE", "requests", nullptr);
  EXPECT_EQ(Requests().size(), 0u);

  Control("PUT", "settings", Json{{"maxRecorded", 2}});
  for (int i = 0; i < 4; ++i) Client().Get("/v1/regions?n=" + std::to_string(i));
  Json kept = Requests();
  ASSERT_EQ(kept.size(), 2u);
  // Of the requests n=0 to n=3 the two newest remain, oldest first, so index 1 is n=3.
  EXPECT_EQ(kept[1]["path"], "/v1/regions?n=3");
}

// The TCP_NODELAY setting of every socket of this process that serves `port`.
std::vector<int> NoDelayOfServedConnections(int port) {
  std::vector<int> found;
  // Linux lists each open descriptor of the process here by number. Client and server share this
  // process, so both ends of a connection show up.
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return found;
  while (dirent* entry = ::readdir(dir)) {
    int fd = std::atoi(entry->d_name);
    sockaddr_in local{}, peer{};
    // The calls overwrite these lengths, so they are set anew for every descriptor.
    socklen_t local_size = sizeof local, peer_size = sizeof peer;
    // Entries such as "." turn into 0 and fall out with the standard streams. Matching the local
    // port keeps the server's end, as the client's end has that port as its peer. The listening
    // socket has no peer, so getpeername fails and drops it.
    if (fd <= 2 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
      continue;
    }
    int on = 0;
    socklen_t size = sizeof on;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0) found.push_back(on);
  }
  ::closedir(dir);
  return found;
}

TEST_F(ControlTest, AcceptedConnectionsSendWithoutDelayAndRecordTheClientPort) {
  httplib::Client client = Client();
  // Keep-alive holds the connection open after the responses, so the served socket still exists
  // when the descriptors are scanned.
  client.set_keep_alive(true);
  ASSERT_TRUE(client.Get("/v1/regions"));
  ASSERT_TRUE(client.Get("/v1/regions?again=1"));
  std::vector<int> served = NoDelayOfServedConnections(emulator_->Port());
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(served.empty());
  for (int on : served) EXPECT_NE(on, 0);

  Json recorded = Requests("?path=/v1/regions");
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_GT(recorded[0]["clientPort"].get<int>(), 0);
  // Equal ports show that both requests used one connection.
  EXPECT_EQ(recorded[0]["clientPort"], recorded[1]["clientPort"]);
  // The first client still holds its connection, so this new one must come from a different port.
  Client().Get("/v1/regions?third=1");
  EXPECT_NE(Requests("?path=/v1/regions").back()["clientPort"], recorded[0]["clientPort"]);
}

TEST_F(ControlTest, PatchedRecordsChangeWhatTheServiceAnswers) {
  // A new cluster has a change to "normal" pending, which the fixture sets 60 seconds ahead.
  Expect(201, "POST", "/v1/clusters", Json{{"name", "c"}});
  auto res = Control("PATCH", "clusters/c",
                     Json{{"state", "critical"},
                          {"targetVersion", "1.10.1"},
                          {"addons", {{{"name", "dashboard"}, {"enabled", true}}}}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  Json cluster = Expect(200, "GET", "/v1/clusters/c");
  EXPECT_EQ(cluster["state"], "critical");
  EXPECT_EQ(cluster["addons"][0]["name"], "dashboard");
  // 120 seconds is well past the 60-second delay, so the pending change would be due by now.
  Advance(120);  // a state set by hand is not overtaken by the pending "normal"
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters")[0]["state"], "critical");

  std::string worker = Expect(200, "GET", "/v1/clusters/c/workers")[0]["id"];
  ASSERT_EQ(Control("PATCH", "workers/" + worker, Json{{"errorMessage", "disk full"}})->status,
            200);
  EXPECT_EQ(Expect(200, "GET", "/v1/workers/" + worker)["errorMessage"], "disk full");

  // A name cannot be patched, and a count must be a number; both are refused with 400, while an
  // unknown cluster gives 404.
  EXPECT_EQ(Control("PATCH", "clusters/c", Json{{"name", "d"}})->status, 400);
  EXPECT_EQ(Control("PATCH", "clusters/c", Json{{"workerCount", "many"}})->status, 400);
  EXPECT_EQ(Control("PATCH", "clusters/none", Json::object())->status, 404);
}

TEST_F(ControlTest, PlannedFailuresEndTheNextPendingChange) {
  auto planned = Control(
      "POST", "failures",
      Json::array({Json{{"cluster", "c"}, {"state", "deploy_failed"}, {"status", "No capacity"}},
                   Json{{"cluster", "c"},
                        {"worker", "w2"},
                        {"state", "provision_failed"},
                        {"status", "No machines"}}}));
  ASSERT_TRUE(planned);
  ASSERT_EQ(planned->status, 201) << planned->body;
  Expect(
      201, "POST", "/v1/clusters",
      Json{{"name", "c"}, {"dataCenter", "dal10"}, {"machineType", "u2c.2x4"}, {"workerNum", 2}});
  // Until the change is due, nothing shows; the status text only comes with the failure.
  EXPECT_FALSE(Expect(200, "GET", "/v1/clusters/c").contains("status"));
  Advance(120);
  Json cluster = Expect(200, "GET", "/v1/clusters/c?showResources=false");
  EXPECT_EQ(cluster["state"], "deploy_failed");
  EXPECT_EQ(cluster["status"], "No capacity");
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters")[0]["status"], "No capacity");
  Json workers = Expect(200, "GET", "/v1/clusters/c/workers");
  EXPECT_EQ(workers[0]["state"], "normal");
  EXPECT_EQ(workers[1]["state"], "provision_failed");
  EXPECT_EQ(workers[1]["status"], "No machines");

  // Each plan is used once; a removal told to fail leaves the record in place.
  std::string first = workers[0]["id"];
  Control("POST", "failures", Json{{"worker", first}, {"state", "critical"}});
  Expect(204, "DELETE", "/v1/clusters/c/workers/" + first);
  Advance(120);
  EXPECT_EQ(Expect(200, "GET", "/v1/workers/" + first)["state"], "critical");
  ASSERT_EQ(Control("PATCH", "clusters/c", Json{{"state", "normal"}, {"status", ""}})->status, 200);
  EXPECT_FALSE(Expect(200, "GET", "/v1/clusters/c").contains("status"));

  EXPECT_EQ(Control("POST", "failures", Json{{"cluster", "c"}})->status, 400);
  EXPECT_EQ(Control("POST", "failures", Json{{"state", "critical"}})->status, 400);
}

TEST_F(ControlTest, SettingsMessagesAndKubeVersions) {
  auto settings =
      Control("PUT", "settings", Json{{"readyDelaySeconds", 0.5}, {"latestVersion", "0.1.402"}});
  ASSERT_TRUE(settings);
  // The reply holds the settings after the change, with the new latest version at the end of the
  // list.
  EXPECT_EQ(Json::parse(settings->body)["pluginVersions"].back(), "0.1.402");
  Json listing = Json::parse(Client().Get("/cv/list/tessaro")->body);
  EXPECT_EQ(listing.back()["version"], "0.1.402");
  EXPECT_EQ(Control("PUT", "settings", Json{{"readyDelaySeconds", -1}})->status, 400);

  Control("PUT", "messages", Json::array({Json{{"id", "1"}, {"message", "Maintenance tonight"}}}));
  EXPECT_EQ(Expect(200, "GET", "/v1/messages")[0]["message"], "Maintenance tonight");

  Json versions = Json::array({Json{{"major", 1}, {"minor", 11}, {"patch", 0}, {"default", true}}});
  EXPECT_EQ(Control("PUT", "kube-versions", versions)->status, 200);
  EXPECT_EQ(Expect(200, "GET", "/v1/kube-versions"), versions);
  // This is the only version in the list, so clearing its flag leaves no default, which is
  // refused.
  versions[0]["default"] = false;
  EXPECT_EQ(Control("PUT", "kube-versions", versions)->status, 400);
}

TEST_F(ControlTest, AnAliasSelectsItsRegionsDataAndMessagesCanBePerRegion) {
  // The lambda returns a value, so it can use EXPECT but not ASSERT, and it guards the parse
  // itself.
  auto datacenters = [&](const std::string& region) {
    auto res = Client().Get("/v1/datacenters", Headers(region));
    EXPECT_TRUE(res && res->status == 200);
    return res ? Json::parse(res->body) : Json();
  };
  EXPECT_EQ(datacenters("london"), Json::array({"lon02", "lon04"}));
  EXPECT_EQ(datacenters("london"), datacenters("eu-gb"));

  Json everywhere = Json::array({Json{{"id", "1"}, {"message", "everywhere"}}});
  Json london = Json::array({Json{{"id", "2"}, {"message", "London only"}}});
  // Without a region the messages apply everywhere; the next call sets a list for one region.
  Control("PUT", "messages", everywhere);
  EXPECT_EQ(Control("PUT", "messages?region=london", london)->status, 200);
  EXPECT_EQ(Control("PUT", "messages?region=mars", london)->status, 400);
  auto messages = [&](const std::string& region) {
    auto res = Client().Get("/v1/messages", Headers(region));
    return res ? Json::parse(res->body) : Json();
  };
  // The list set under the alias is found under eu-gb and replaces the general one there instead
  // of adding to it.
  EXPECT_EQ(messages("eu-gb"), london);
  EXPECT_EQ(messages("us-south"), everywhere);
}

}  // namespace
}  // namespace tq::emulator
