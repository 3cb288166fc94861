#include "sdk/rest/transport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <set>
#include <sstream>

#include "sdk/rest/curl_library.h"
#include "tests/support/http_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_ca.h"

namespace tq::sdk::rest {
namespace {

using namespace std::chrono_literals;

using test::ScopedEnv;

// Linux lists the mapped files of the process in /proc/self/maps, so a library loaded at run time
// shows up there by its path. If the file cannot be opened the text stays empty and the answer is
// false.
bool CurlIsMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("libcurl") != std::string::npos;
}

// Leaves the method unset; the line recorded in the proxy test shows that it goes out as GET.
HTTPRequest Get(const std::string& url) {
  HTTPRequest request;
  request.url = url;
  return request;
}

TEST(TransportTest, LoadsLibcurlOnlyWhenTheFirstRequestIsSent) {
  HTTPClient client;
  // Creating the client must not load the library yet. This holds only if nothing sent a request
  // earlier in the same process.
  EXPECT_FALSE(CurlIsMapped());
  test::HTTPServer server;
  server.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  server.Start();
  HTTPResponse response;
  ASSERT_FALSE(client.Send(Get(server.URL() + "/"), &response));
  EXPECT_TRUE(CurlIsMapped());
  EXPECT_EQ(response.status_code, 200);
  EXPECT_EQ(response.status, "200 OK");
  EXPECT_EQ(response.body, "hello");
  // The server writes the name as Content-Type, so this also checks that the lookup ignores case.
  EXPECT_EQ(response.header.Get("content-type"), "text/plain");
}

TEST(TransportTest, ReportsALibcurlThatCannotBeLoaded) {
  // Once the library is loaded, a different name can no longer make loading fail. After the test
  // above in one process this one is therefore skipped; it does its work when run in a process of
  // its own.
  if (CurlIsMapped()) GTEST_SKIP() << "libcurl was loaded by an earlier test in this process";
  SetCurlLibraryName("libcurl-tessaro-missing.so.4");
  HTTPClient client;
  HTTPResponse response;
  // Nothing has to listen on port 1, because loading the library fails before a connection is
  // tried.
  auto err = client.Send(Get("http://127.0.0.1:1/"), &response);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kGeneric);
  EXPECT_NE(err->message.find("The library libcurl-tessaro-missing.so.4 could not be loaded: "),
            std::string::npos)
      << err->message;
  EXPECT_EQ(err->fault, TransportFault::kLibrary);
  // The failure does not belong to a particular URL, so the message carries no "Get ..." prefix
  // and equals the bare reason.
  EXPECT_EQ(err->reason, err->message);
}

TEST(TransportTest, SendsMethodAndBodyWithTheirLength) {
  test::HTTPServer server;
  std::string seen;
  // Records what the server really received: the body is measured, while Content-Length is copied
  // as text and comes out empty when the header is missing. That keeps "0" and "not sent" apart.
  auto record = [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.method + " " + req.target + " body=" + std::to_string(req.body.size()) +
           " Content-Length=" + req.get_header_value("Content-Length");
    res.set_content("", "text/plain");
  };
  // Routes match on the path alone, while the recorded target still holds the query "?q=1".
  server.server().Post("/p", record);
  server.server().Put("/p", record);
  server.server().Delete("/p", record);
  server.server().Patch("/p", record);
  server.Start();
  HTTPClient client;
  struct Case {
    std::string method, body, want;
  };
  // An empty POST still has to announce a length of 0, while a DELETE without a body sends no
  // Content-Length at all.
  for (const Case& c : std::vector<Case>{
           {"POST", "", "POST /p?q=1 body=0 Content-Length=0"},
           {"PUT", "{}", "PUT /p?q=1 body=2 Content-Length=2"},
           {"DELETE", "", "DELETE /p?q=1 body=0 Content-Length="},
           // Large enough that libcurl would otherwise ask for "100 Continue" first.
           {"PATCH", std::string(5000, 'x'), "PATCH /p?q=1 body=5000 Content-Length=5000"},
       }) {
    HTTPRequest request = Get(server.URL() + "/p?q=1");
    request.method = c.method;
    request.body = c.body;
    HTTPResponse response;
    ASSERT_FALSE(client.Send(request, &response)) << c.method;
    EXPECT_EQ(seen, c.want);
  }
}

TEST(TransportTest, SendsHeadersAsGivenAndNoneOfItsOwn) {
  // Answers with fixed bytes and keeps the request head as received, so spelling, order and
  // repeats of the headers can be checked rather than a parsed form.
  test::RawServer server("HTTP/1.1 204 No Content\r\n\r\n");
  HTTPRequest request = Get(server.URL() + "/x");
  request.method = "POST";
  request.body = "{}";
  // libcurl takes "Name:" with nothing after it as an order to leave that header out, so an empty
  // value needs its special form to reach the server.
  request.header.Set("X-Empty", "");
  // Add keeps earlier values, so two lines in this order are expected, not one replaced or joined
  // value.
  request.header.Add("X-Twice", "a");
  request.header.Add("X-Twice", "b");
  HTTPClient client;
  HTTPResponse response;
  ASSERT_FALSE(client.Send(request, &response));
  EXPECT_EQ(response.status_code, 204);
  std::string head = server.ReceivedHead();
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // prefix check.
  EXPECT_EQ(head.rfind("POST /x HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("\r\nX-Empty:"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nX-Twice: a\r\nX-Twice: b\r\n"), std::string::npos) << head;
  // The leading line break ties each name to the start of a header line. Left alone, libcurl adds
  // Accept to a request and Content-Type to a POST with a body, so the client has to suppress
  // them.
  for (const char* absent :
       {"\r\nAccept:", "\r\nExpect:", "\r\nContent-Type:", "\r\nUser-Agent:"}) {
    EXPECT_EQ(head.find(absent), std::string::npos) << absent << " in " << head;
  }
}

TEST(TransportTest, RejectsHeaderValuesThatWouldSplitTheRequest) {
  HTTPClient client;
  HTTPRequest request = Get("http://127.0.0.1:1/");
  // Written out unchecked, the line break would end X-Evil and start a second Host header.
  request.header.Set("X-Evil", "a\r\nHost: elsewhere");
  HTTPResponse response;
  auto err = client.Send(request, &response);
  ASSERT_TRUE(err);
  // The exact message, with no connection error in it, shows that the value is rejected before
  // port 1 is tried.
  EXPECT_EQ(err->message, "net/http: invalid header field value for \"X-Evil\"");
}

TEST(TransportTest, RefusedConnectionIsATransportErrorWithTheURL) {
  HTTPClient client;
  std::string url = "http://127.0.0.1:" + std::to_string(test::RefusedPort()) + "/v1/x?y=1";
  HTTPResponse response;
  auto err = client.Send(Get(url), &response);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
  EXPECT_EQ(err->fault, TransportFault::kConnect);
  EXPECT_NE(err->reason.find("onnect"), std::string::npos) << err->reason;
  EXPECT_EQ(err->url, url);
  EXPECT_EQ(err->message.rfind("Get \"" + url + "\": ", 0), 0u) << err->message;
  EXPECT_EQ(response.status_code, 0);
}

// What the retry rule needs to know: whether the request went out, and whether any of the
// answer came back.
TEST(TransportTest, FaultsTellWhetherTheRequestWentOutAndTheAnswerBegan) {
  ScopedEnv ca("SSL_CERT_FILE", test::SharedTestCertificates().ca_cert.c_str());
  struct Case {
    std::string name;
    std::string reply;
    test::RawEnd end;
    bool tls;
    ErrorKind kind;
    TransportFault fault;
  };
  for (const Case& c : std::vector<Case>{
           {"closed before the answer", "", test::RawEnd::kClose, false, ErrorKind::kTransport,
            TransportFault::kNoAnswer},
           {"reset before the answer", "", test::RawEnd::kReset, false, ErrorKind::kTransport,
            TransportFault::kNoAnswer},
           {"closed in the TLS handshake", "", test::RawEnd::kCloseAtOnce, true,
            ErrorKind::kTransport, TransportFault::kConnect},
           {"reset in the TLS handshake", "", test::RawEnd::kResetAtOnce, true,
            ErrorKind::kTransport, TransportFault::kConnect},
           {"closed in the body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc",
            test::RawEnd::kClose, false, ErrorKind::kGeneric, TransportFault::kOther},
       }) {
    SCOPED_TRACE(c.name);
    test::RawServer server(c.reply, c.end);
    std::string url = server.URL() + "/v1/x";
    if (c.tls) url = "https" + url.substr(4);
    HTTPClient client;
    HTTPResponse response;
    auto err = client.Send(Get(url), &response);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->kind, c.kind) << err->message;
    EXPECT_EQ(err->fault, c.fault) << err->message;
    server.ReceivedHead();
  }
}

TEST(TransportTest, UnsupportedSchemeIsATransportError) {
  HTTPClient client;
  HTTPResponse response;
  // libcurl can read file URLs itself, so the client has to turn the scheme down or a local file
  // could come back as a response.
  auto err = client.Send(Get("file:///etc/passwd"), &response);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
  EXPECT_EQ(err->message, "Get \"file:///etc/passwd\": unsupported protocol scheme \"file\"");
}

TEST(TransportTest, ResponseHeaderTimeoutFiresOnAServerThatNeverAnswers) {
  test::SilentServer silent;
  TransportOptions options = ResourceTransportOptions(std::chrono::seconds(1));
  HTTPClient client(options);
  HTTPResponse response;
  auto err = client.Send(Get("http://127.0.0.1:" + std::to_string(silent.port()) + "/"), &response);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
  EXPECT_EQ(err->fault, TransportFault::kTimeout);
  EXPECT_NE(err->message.find("timeout awaiting response headers"), std::string::npos)
      << err->message;
}

TEST(TransportTest, TLSHandshakeStallIsLimitedByTheConnectionTimeouts) {
  test::SilentServer silent;
  TransportOptions options;
  // The TCP connection opens but the handshake gets no reply. Both limits are set short because
  // the test does not say which of them ends the wait, only that the result is a transport error.
  options.connect_timeout = 500ms;
  options.tls_handshake_timeout = 500ms;
  HTTPClient client(options);
  HTTPResponse response;
  auto err =
      client.Send(Get("https://127.0.0.1:" + std::to_string(silent.port()) + "/"), &response);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
}

TEST(TransportTest, ARequestsOwnLimitsReplaceTheClientsForThatRequestOnly) {
  test::SilentServer silent;
  HTTPClient client;
  HTTPRequest request = Get("http://127.0.0.1:" + std::to_string(silent.port()) + "/");
  request.limits = DefaultTransportOptions();
  request.limits->timeout = 700ms;
  HTTPResponse response;
  auto err = client.Send(request, &response);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
  EXPECT_EQ(err->fault, TransportFault::kTimeout);
  EXPECT_NE(err->message.find("timed out"), std::string::npos) << err->message;
  EXPECT_EQ(client.Options().timeout.count(), 0);
}

TEST(TransportTest, HTTPSTrustsTheAuthorityFromSSLCertFileOnly) {
  test::HTTPServer server(true);
  server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  server.Start();
  {
    // With neither variable pointing at the test authority, the server's certificate has no known
    // issuer and must be refused.
    ScopedEnv file("SSL_CERT_FILE", nullptr);
    ScopedEnv dir("SSL_CERT_DIR", nullptr);
    // Each block uses a client of its own, so no connection kept open under other trust settings
    // can be reused.
    HTTPClient client;
    HTTPResponse response;
    auto err = client.Send(Get(server.URL() + "/ok"), &response);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->kind, ErrorKind::kTransport);
    EXPECT_NE(err->message.find("certificate"), std::string::npos) << err->message;
    EXPECT_EQ(err->fault, TransportFault::kCertificate);
    // For a certificate fault the reason holds the bare cause, and the message is the usual method
    // and URL prefix followed by that same text.
    EXPECT_EQ(err->message, "Get \"" + server.URL() + "/ok\": " + err->reason);
  }
  {
    // Authorities that cannot be read count as a certificate fault too.
    ScopedEnv file("SSL_CERT_FILE", "/nonexistent/ca.pem");
    HTTPClient client;
    HTTPResponse response;
    auto err = client.Send(Get(server.URL() + "/ok"), &response);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->fault, TransportFault::kCertificate) << err->message;
  }
  {
    ScopedEnv file("SSL_CERT_FILE", test::SharedTestCertificates().ca_cert.c_str());
    HTTPClient client;
    HTTPResponse response;
    ASSERT_FALSE(client.Send(Get(server.URL() + "/ok"), &response));
    EXPECT_EQ(response.status_code, 200);
    EXPECT_EQ(response.body, "{}");
    // The certificate names 127.0.0.1 and localhost, nothing else.
    ASSERT_FALSE(
        client.Send(Get("https://localhost:" + std::to_string(server.port()) + "/ok"), &response));
  }
}

TEST(TransportTest, ReusesTheConnectionForTheNextRequest) {
  test::HTTPServer server;
  std::set<int> client_ports;
  server.server().Get("/", [&](const httplib::Request& req, httplib::Response& res) {
    // The client's port identifies its TCP connection. Three requests over one connection leave a
    // single entry in the set; a new connection would normally add another port.
    client_ports.insert(req.remote_port);
    res.set_content("x", "text/plain");
  });
  server.Start();
  HTTPClient client;
  for (int i = 0; i < 3; ++i) {
    HTTPResponse response;
    ASSERT_FALSE(client.Send(Get(server.URL() + "/"), &response));
  }
  EXPECT_EQ(client_ports.size(), 1u);
}

TEST(TransportTest, FollowsRedirects) {
  test::HTTPServer server;
  server.server().Get("/old", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/new", 302);
  });
  server.server().Get("/new", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("moved", "text/plain");
  });
  server.Start();
  HTTPClient client;
  HTTPResponse response;
  ASSERT_FALSE(client.Send(Get(server.URL() + "/old"), &response));
  // The caller sees the status of the final answer, not the 302 on the way.
  EXPECT_EQ(response.status_code, 200);
  EXPECT_EQ(response.body, "moved");
}

TEST(TransportTest, SendsThroughTheProxyFromTheEnvironment) {
  test::HTTPServer proxy;
  std::string seen;
  // Runs before routes are matched, so it can answer a request whose target is a full URL and for
  // which no route exists.
  proxy.server().set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    seen = req.method + " " + req.target + " Host=" + req.get_header_value("Host");
    res.set_content("via proxy", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  proxy.Start();
  ScopedEnv upper("HTTP_PROXY", proxy.URL().c_str());
  // In a CGI process a visitor's Proxy header can end up in HTTP_PROXY, and REQUEST_METHOD is the
  // mark of such a process. It is cleared so that the proxy variable counts here.
  ScopedEnv cgi("REQUEST_METHOD", nullptr);
  // An exception list inherited from the developer's shell could otherwise send the request past
  // the proxy.
  ScopedEnv no_proxy("NO_PROXY", nullptr);
  ScopedEnv no_proxy_lower("no_proxy", nullptr);
  HTTPClient client;
  HTTPResponse response;
  ASSERT_FALSE(client.Send(Get("http://service.tessaro.invalid/v1/x"), &response));
  EXPECT_EQ(response.body, "via proxy");
  // A proxy needs the full URL in the request line to know where to forward, while Host still
  // names the target and not the proxy.
  EXPECT_EQ(seen, "GET http://service.tessaro.invalid/v1/x Host=service.tessaro.invalid");
  {
    // The leading dot covers names below the domain. The client from above is used again, so the
    // variable must take effect on a client that already exists.
    ScopedEnv except("NO_PROXY", ".tessaro.invalid");
    HTTPResponse direct;
    auto err = client.Send(Get("http://service.tessaro.invalid/v1/x"), &direct);
    ASSERT_TRUE(err);  // the name does not resolve without the proxy
    EXPECT_EQ(err->kind, ErrorKind::kTransport);
  }
}

TEST(TransportTest, DumpsHeadsInHTTP11Form) {
  // The expected head keeps the port in Host and the query in the request line but drops the
  // fragment, which is not sent to servers.
  HTTPRequest request = Get("https://api.example.com:8443/v1/clusters?x=1#frag");
  request.method = "POST";
  // Set before Accept but expected after it: behind Host the headers come out sorted by name, with
  // Content-Length computed from the two-byte body in its place among them.
  request.header.Set("X-Region", "");
  request.header.Set("Accept", "application/json");
  request.body = "{}";
  std::string dump;
  ASSERT_FALSE(DumpRequestHead(request, &dump));
  EXPECT_EQ(dump,
            "POST /v1/clusters?x=1 HTTP/1.1\r\nHost: api.example.com:8443\r\n"
            "Accept: application/json\r\nContent-Length: 2\r\nX-Region: \r\n\r\n");

  HTTPResponse response;
  response.status_code = 404;
  response.header.Add("content-type", "application/json");
  // With no status text in the response, "Not Found" is derived from the code, and the lower-case
  // header name is written in its usual capitalisation.
  EXPECT_EQ(DumpResponseHead(response),
            "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\n\r\n");
  response.status = "404 Gone Fishing";
  // The status line has 25 characters; the 26th must be the carriage return, so the given text
  // replaces the standard one with nothing added after it.
  EXPECT_EQ(DumpResponseHead(response).substr(0, 26), "HTTP/1.1 404 Gone Fishing\r");
}

}  // namespace
}  // namespace tq::sdk::rest
