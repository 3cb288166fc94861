// The transport against hostile servers: redirects elsewhere, endless, inflating and
// drip-fed answers.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "sdk/rest/transport.h"
#include "tests/support/http_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_ca.h"

namespace tq::sdk::rest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Builds the request that the tests here send. The method stays unset, which goes out as GET, so
// the redirect test overrides it to send a POST. The three headers stand for credentials; the
// same-origin test reads X-Auth-Refresh-Token back on the server to see that it survived the
// redirect.
HTTPRequest GetWithCredentials(const std::string& url) {
  HTTPRequest request;
  request.url = url;
  request.header.Set("Authorization", "Bearer secret");
  request.header.Set("X-Auth-Refresh-Token", "refresh-secret");
  request.header.Set("X-Auth-Resource-Account", "acc");
  return request;
}

// Compresses in one call: the output buffer is sized for the worst case up front, so a single
// deflate with Z_FINISH can consume the whole input without a loop.
std::string Gzip(const std::string& data) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // zlib wrapper, which is what a body labelled "Content-Encoding: gzip" has to carry.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound depends on the level and wrapper chosen above, so it has to follow deflateInit2.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // The bound is larger than the real output. Without this cut the unused zero bytes would follow
  // the gzip trailer.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A server whose every request is counted, to prove a refused redirect sent nothing.
struct CountingServer {
  // The pattern matches any path, so a GET that arrives is counted whatever path the redirect
  // named. The handler is registered before Start.
  explicit CountingServer(bool tls = false) : server(tls) {
    server.server().Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content("{}", "application/json");
    });
    server.Start();
  }
  test::HTTPServer server;
  // Atomic because the handler runs on a server thread while the test thread reads the count.
  std::atomic<int> requests{0};
};

TEST(TransportLimitsTest, RedirectToAnotherOriginIsRefusedAndSendsNothingThere) {
  // Lets the client accept the certificate of the TLS origin. Without it the https case would end
  // in a certificate error before the redirect is seen.
  test::ScopedEnv ca("SSL_CERT_FILE", test::SharedTestCertificates().ca_cert.c_str());
  CountingServer other;
  const std::string other_port = std::to_string(other.server.port());
  // The targets all lead to the counting server, which really listens, so a redirect that was
  // followed would show up in its count instead of failing for another reason.
  struct Case {
    const char* name;
    bool tls;
    std::string target;  // relative to the other server, or absolute
  } cases[] = {
      {"another host", false, "http://localhost:" + other_port + "/v1/x"},
      {"another port", false, other.server.URL() + "/v1/x"},
      {"https to http", true, other.server.URL() + "/v1/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::HTTPServer origin(c.tls);
    // Status 307 keeps method and body, so following it would repeat the request unchanged at the
    // new place.
    origin.server().Get("/v1/x", [&](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(c.target, 307);
    });
    origin.Start();
    HTTPClient client;
    HTTPResponse response;
    auto err = client.Send(GetWithCredentials(origin.URL() + "/v1/x"), &response);
    ASSERT_TRUE(err);
    // A refusal is the client's own decision and is classed as kGeneric, unlike a refused
    // connection or a timeout, which are kTransport.
    EXPECT_EQ(err->kind, ErrorKind::kGeneric);
    EXPECT_EQ(err->message, "Get \"" + origin.URL() + "/v1/x\": redirect to \"" + c.target +
                                "\" refused: only redirects to the same scheme, host and port "
                                "are followed");
    // The 307 did arrive, but the caller must not see it as an answer.
    EXPECT_EQ(response.status_code, 0);
    // The count is never reset between cases, so zero here covers the earlier cases as well.
    EXPECT_EQ(other.requests, 0);
  }
}

TEST(TransportLimitsTest, SameOriginRedirectKeepsHeadersAndA303PostBecomesAGet) {
  test::HTTPServer server;
  std::string seen;
  server.server().Post("/create", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/result", 303);
  });
  // Only GET is registered for this path. If the client repeated the POST, no handler would match
  // and the status check below would fail.
  server.server().Get("/result", [&](const httplib::Request& req, httplib::Response& res) {
    // Token and body are joined by one space, so a single comparison shows both that the header
    // was kept and whether a body came along.
    seen = req.get_header_value("X-Auth-Refresh-Token") + " " + req.body;
    res.set_content("done", "text/plain");
  });
  server.Start();
  HTTPClient client;
  HTTPRequest request = GetWithCredentials(server.URL() + "/create");
  request.method = "POST";
  request.body = "{\"a\":1}";
  HTTPResponse response;
  ASSERT_FALSE(client.Send(request, &response));
  EXPECT_EQ(response.status_code, 200);
  EXPECT_EQ(response.body, "done");
  // Nothing follows the space: the body of the POST was dropped together with the method.
  EXPECT_EQ(seen, "refresh-secret ");
}

TEST(TransportLimitsTest, RedirectLoopStopsAfterTen) {
  test::HTTPServer server;
  int hops = 0;
  server.server().Get("/loop", [&](const httplib::Request&, httplib::Response& res) {
    ++hops;
    res.set_redirect("/loop", 302);
  });
  server.Start();
  HTTPClient client;
  HTTPResponse response;
  auto err = client.Send(GetWithCredentials(server.URL() + "/loop"), &response);
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("stopped after 10 redirects"), std::string::npos) << err->message;
  // The first request plus ten followed redirects make 11; the redirect in the eleventh answer is
  // the one that is not followed.
  EXPECT_EQ(hops, 11);
}

TEST(TransportLimitsTest, AnswersLargerThanTheCapEndWithAClearError) {
  // 4 MiB of one repeated character: four times the cap set below when sent plainly, yet tiny once
  // compressed.
  const std::string zeros(4 << 20, '0');
  const std::string bomb = Gzip(zeros);
  // Makes sure the compressed form stays far below the 1 MiB cap. Only a limit that counts the
  // inflated bytes can then stop /inflating.
  ASSERT_LT(bomb.size(), 64u << 10);
  test::HTTPServer server;
  server.server().Get("/large", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(zeros, "application/json");
  });
  server.server().Get("/inflating", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(bomb, "application/json");
  });
  server.server().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
    // The provider never reports that it is done, so the chunked answer has no end and no
    // Content-Length announces its size. At 64 KiB a block, 16 blocks reach the cap and the next
    // one exceeds it.
    res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
      static const std::string block(64 << 10, '[');
      return sink.write(block.data(), block.size());
    });
  });
  server.Start();
  TransportOptions options;
  // 1 << 20 is 1048576 bytes, which the expected message writes as "1 MiB".
  options.max_body_bytes = 1 << 20;
  HTTPClient client(options);
  for (const char* path : {"/large", "/inflating", "/endless"}) {
    SCOPED_TRACE(path);
    HTTPResponse response;
    auto start = Clock::now();
    auto err = client.Send(GetWithCredentials(server.URL() + path), &response);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, "the answer from " + server.URL() + path + " is larger than 1 MiB");
    // The status line came before the body was cut off, so it stays in the response even though
    // Send fails.
    EXPECT_EQ(response.status_code, 200);
    // How much of the body is left is not fixed, only that it never exceeds the cap.
    EXPECT_LE(response.body.size(), options.max_body_bytes);
    EXPECT_LT(Clock::now() - start, 10s);
  }
}

// Resident memory of this process, in bytes.
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Room is made for the length an answer announces, but memory is taken only as it arrives.
TEST(TransportLimitsTest, AnAnswerShorterThanItsLengthTakesNoMemoryForTheRest) {
  const std::string sent(1 << 20, '[');
  test::RawServer server(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
      "Content-Length: 200000000\r\n\r\n" +
      sent);
  HTTPClient client;
  HTTPResponse response;
  const size_t before = ResidentBytes();
  ASSERT_TRUE(client.Send(GetWithCredentials(server.URL() + "/v1/clusters"), &response));
  EXPECT_EQ(response.body.size(), sent.size());
  EXPECT_LT(ResidentBytes() - before, size_t{64} << 20);
  server.ReceivedHead();
}

TEST(TransportLimitsTest, DripFedAnswerEndsAfterTheLowSpeedTime) {
  test::HTTPServer server;
  std::atomic<bool> stop{false};
  server.server().Get("/drip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [&](size_t, httplib::DataSink& sink) {
      // One byte each half second is about 2 bytes per second. Data keeps arriving, so a limit on
      // complete silence would not end this; only a minimum rate does.
      std::this_thread::sleep_for(500ms);
      return !stop && sink.write("[", 1);
    });
  });
  server.Start();
  // The two seconds given here come back as the measuring time in the expected message.
  HTTPClient client(ResourceTransportOptions(std::chrono::seconds(2)));
  HTTPResponse response;
  auto start = Clock::now();
  auto err = client.Send(GetWithCredentials(server.URL() + "/drip"), &response);
  auto took = Clock::now() - start;
  // Set before the assertions, so the provider gives up and the server can shut down even when one
  // of them fails.
  stop = true;
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message,
            "timeout: the answer came slower than 1024 bytes per second for 2 seconds");
  // The lower bound shows that the client waited for the full measuring time, the upper one leaves
  // slack for a slow machine.
  EXPECT_GE(took, 2s);
  EXPECT_LT(took, 6s);
}

TEST(TransportLimitsTest, SilentServerEndsAfterTheLowSpeedTimeOnTheDefaultOptions) {
  test::SilentServer silent;
  TransportOptions options;
  // Only this option is changed. A server that sends nothing at all counts as too slow as well, so
  // the default options need no separate limit for waiting on headers to get out of this.
  options.low_speed_time = 1s;
  HTTPClient client(options);
  HTTPResponse response;
  auto start = Clock::now();
  auto err = client.Send(
      GetWithCredentials("http://127.0.0.1:" + std::to_string(silent.port()) + "/config"),
      &response);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
  EXPECT_LT(Clock::now() - start, 5s);
}

}  // namespace
}  // namespace tq::sdk::rest
