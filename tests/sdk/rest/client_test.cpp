/*
 * Drives Client against a loopback HTTP server and checks both what a call returns and what
 * arrived on the wire. A test sets the next reply with Answer, makes a Request for the /answer
 * path, passes it to Do with records for the success and error bodies, and then reads the headers
 * back through Seen. The handlers read the reply fields when a request comes in, so Answer has to
 * run before Do. The same fields are written by the handlers without a lock, and the tests look at
 * them only once a call has returned.
 */
#include "sdk/rest/client.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "tests/support/http_server.h"

namespace tq::sdk::rest {
namespace {

/// A loopback server whose "/answer" replies with the status, content type and body set by
/// the test, and records the headers it was sent.
class ClientTest : public ::testing::Test {
 protected:
  // Both routes are registered before Start, so they are in place for the first request.
  void SetUp() override {
    // The client holds only a pointer to http_; client_ is declared after it and so is destroyed
    // before it.
    client_.http_client = &http_;
    server_.server().Get("/answer", [this](const httplib::Request& req, httplib::Response& res) {
      // Assigned rather than merged, so Seen describes only the latest request.
      seen_ = req.headers;
      res.status = status_;
      res.set_content(body_, content_type_);
    });
    server_.server().Post("/answer", [this](const httplib::Request& req, httplib::Response& res) {
      seen_ = req.headers;
      seen_body_ = req.body;
      // The loop below appends, so contents left from an earlier request would otherwise remain.
      seen_files_.clear();
      // The parts come in the order of their field names, not the order sent, because httplib
      // keeps them in a multimap.
      for (const auto& [field, file] : req.files) seen_files_ += file.content;
      res.status = status_;
      res.set_content(body_, content_type_);
    });
    server_.Start();
  }

  void Answer(int status, std::string body, std::string content_type = "application/json") {
    status_ = status;
    body_ = std::move(body);
    content_type_ = std::move(content_type);
  }

  // Joins all values of a header with "|" in the order they are stored: two X-Default headers d1
  // and d2 give "d1|d2". An absent header gives "", the same as one with an empty value.
  std::string Seen(const std::string& name) const {
    std::string out;
    auto range = seen_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
      out += (out.empty() ? "" : "|") + it->second;
    return out;
  }

  Request NewAnswerRequest() { return Request(server_.URL() + "/answer"); }

  test::HTTPServer server_;
  int status_ = 200;
  std::string body_;
  std::string content_type_ = "application/json";
  httplib::Headers seen_;
  std::string seen_body_;
  std::string
      seen_files_;   ///< the contents of a multipart body's parts, which the server takes apart
  HTTPClient http_;  // destroyed before the server, so no idle connection holds it up
  Client client_;
};

TEST_F(ClientTest, SuccessDecodesTheFirstJSONValue) {
  // The text after the closing brace is not JSON, so this passes only if decoding stops at the end
  // of the first value.
  Answer(200, R"({"name":"c1","workers":3} trailing garbage)");
  Request request = NewAnswerRequest();
  Json out;
  HTTPResponse response;
  // Do returns an empty optional on success, hence the negated checks throughout these tests.
  ASSERT_FALSE(client_.Do(request, Record::JSON(&out), {}, &response));
  EXPECT_EQ(out["name"], "c1");
  EXPECT_EQ(out["workers"], 3);
  EXPECT_EQ(response.status_code, 200);
}

TEST_F(ClientTest, SuccessWithADecodeFunctionReturnsItsError) {
  Answer(201, R"(["not","an","object"])");
  Request request = NewAnswerRequest();
  auto err = client_.Do(request, Record::Decoder([](const Json& j) -> MaybeError {
                          if (!j.is_object()) return MakeError("want an object");
                          return std::nullopt;
                        }));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "want an object");

  // A decode function that trips over the JSON library's own checks gives an error too.
  Request again = NewAnswerRequest();
  // The body is still an array, so at with a key throws inside the decoder. Do has to turn that
  // exception into a returned error for the test to go on.
  err = client_.Do(again, Record::Decoder([](const Json& j) -> MaybeError {
                     (void)j.at("missing").get<std::string>();
                     return std::nullopt;
                   }));
  ASSERT_TRUE(err);
}

TEST_F(ClientTest, SuccessIntoAByteSinkKeepsTheBodyUnchanged) {
  // The body starts with control bytes and is no JSON, so a byte record must bypass the parser
  // altogether.
  Answer(200, "PK\x03\x04 not json at all", "application/zip");
  Request request = NewAnswerRequest();
  std::string bytes;
  ASSERT_FALSE(client_.Do(request, Record::Bytes(&bytes)));
  EXPECT_EQ(bytes, "PK\x03\x04 not json at all");

  // An error returned by the sink reaches the caller with its message as it was.
  Request failing = NewAnswerRequest();
  auto err = client_.Do(
      failing, Record::Sink([](std::string_view) -> MaybeError { return MakeError("disk full"); }));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "disk full");
}

TEST_F(ClientTest, EmptySuccessBodies) {
  struct Case {
    int status;
    std::string body;
    bool with_record;
    bool want_empty_error;
  };
  // What matters is whether a record was asked for: with one, a blank body is an error even for
  // 204, and " \n" counts as blank; without one, an empty body is a plain success.
  for (const Case& c : std::vector<Case>{
           {200, "", true, true},
           {200, " \n", true, true},
           {204, "", true, true},
           {200, "", false, false},
           {204, "", false, false},
       }) {
    Answer(c.status, c.body);
    Request request = NewAnswerRequest();
    Json out;
    // A default Record asks for no decoding.
    auto err = client_.Do(request, c.with_record ? Record::JSON(&out) : Record());
    EXPECT_EQ(err.has_value(), c.want_empty_error) << c.status << " '" << c.body << "'";
    if (err) {
      EXPECT_TRUE(IsErrEmptyResponseBody(*err));
      EXPECT_EQ(err->message, "empty response body");
    }
  }
}

TEST_F(ClientTest, UndecodableSuccessBodyIsReturnedAsTheDecoderError) {
  // The body is not blank, so this must be told apart from the empty-body error although both mean
  // that nothing was decoded.
  Answer(200, "<html>", "text/html");
  Request request = NewAnswerRequest();
  Json out;
  auto err = client_.Do(request, Record::JSON(&out));
  ASSERT_TRUE(err);
  EXPECT_FALSE(IsErrEmptyResponseBody(*err));
  // The whole message is pinned: it names the URL and gives the parser's position, here the very
  // first character.
  EXPECT_EQ(err->message, "the answer from " + server_.URL() +
                              "/answer is not valid JSON: syntax error while parsing value - "
                              "invalid literal; last read: '<' (line 1, column 1)");
}

TEST_F(ClientTest, OnlyALargeBodyIsOfferedToTheQuickDecoderWhichMayDecline) {
  int quick = 0, ordinary = 0;
  bool decline = false;
  std::string seen;
  // Makes a record with two decoders: the ordinary one gets parsed JSON, the quick one gets the
  // raw body and returns false to decline it. Both only count their calls, and the quick one also
  // keeps the text it was offered.
  auto record = [&] {
    return Record::Decoder(
        [&](const Json&) -> MaybeError {
          ++ordinary;
          return std::nullopt;
        },
        [&](std::string* body) {
          ++quick;
          seen = *body;
          return !decline;
        });
  };
  // Two brackets, two quotes and 70000 letters make 70004 bytes, against 3 for the small body.
  const std::string large = "[\"" + std::string(70000, 'x') + "\"]";
  for (const std::string& body : {std::string("[1]"), large}) {
    for (bool declines : {false, true}) {
      quick = ordinary = 0;
      decline = declines;
      Answer(200, body);
      Request request = NewAnswerRequest();
      ASSERT_FALSE(client_.Do(request, record())) << body.size();
      // The 1000 only tells the two bodies apart; the client's own limit is not pinned beyond
      // lying between 3 and 70004 bytes.
      bool offered = body.size() > 1000;
      EXPECT_EQ(quick, offered ? 1 : 0);
      // The ordinary decoder runs once for the small body and once for a large body that was
      // declined. It does not run when the quick decoder has taken the body.
      EXPECT_EQ(ordinary, offered && !declines ? 0 : 1);
      if (offered) {
        // The quick decoder must be handed the complete body, not a first part of it.
        EXPECT_EQ(seen, large);
      }
    }
  }
}

// Parsing has to stop at a depth limit instead of following 100000 open brackets.
TEST_F(ClientTest, NestedAnswerIsAClearErrorForSuccessAndErrorRecords) {
  const std::string nested =
      "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"b\":1}";
  const std::string what = "the answer from " + server_.URL() + "/answer";
  Answer(200, nested);
  Request request = NewAnswerRequest();
  Json out;
  auto err = client_.Do(request, Record::JSON(&out));
  ASSERT_TRUE(err);
  // The object is level 1 and its first five bytes come before the brackets, so bracket k stands
  // at byte 5 + k and opens level k + 1. Level 513, the first one too deep, is bracket 512 at byte
  // 517.
  EXPECT_EQ(err->message, what + " is not usable JSON: nested deeper than 512 levels at byte 517");

  // An error record never sees it; the raw body is the error as for any non-JSON body.
  Answer(500, nested);
  bool decoded = false;
  err = client_.Do(request, Record::JSON(&out), Record::Decoder([&](const Json&) {
                     decoded = true;
                     return MaybeError();
                   }));
  ASSERT_TRUE(err);
  EXPECT_FALSE(decoded);
  // The failed parse is not reported as such; the caller sees the HTTP status error.
  EXPECT_EQ(err->kind, ErrorKind::kHTTPStatus);
}

TEST_F(ClientTest, LibraryExceptionOfADecoderNamesTheAnswerWithoutTags) {
  // The key exists but holds a number, so it is the conversion to a string that throws, not the
  // lookup.
  Answer(200, R"({"name":3})");
  Request request = NewAnswerRequest();
  auto err = client_.Do(request, Record::Decoder([](const Json& json) {
                          (void)json.at("name").get<std::string>();
                          return MaybeError();
                        }));
  ASSERT_TRUE(err);
  // The library's exception text starts with a bracketed identifier, which must not show up in the
  // message; only the plain reason follows the URL.
  EXPECT_EQ(err->message, "the answer from " + server_.URL() +
                              "/answer does not have the expected form: type must be string, "
                              "but is number");
}

// For a status outside the success range, Do returns an error unless an error record was given and
// decoded the body. The 409 case shows that error bodies are read more strictly than success
// bodies: a second value after the first makes the decoding fail. The 302 carries no Location
// header and ends as an ordinary error status.
TEST_F(ClientTest, ErrorStatusRules) {
  struct Case {
    int status;
    std::string body;
    bool with_error_record;
    bool want_error;
  };
  for (const Case& c : std::vector<Case>{
           {404, "", true, true},
           {500, R"({"incidentID":"i-1","code":"E1"})", true, false},
           {500, "<html><body>Bad gateway</body></html>", true, true},
           {500, R"({"incidentID":"i-1"})", false, true},
           {409, R"({"a":1} {"b":2})", true, true},
           {302, "", true, true},
       }) {
    Answer(c.status, c.body);
    Request request = NewAnswerRequest();
    Json success, failure;
    HTTPResponse response;
    auto err = client_.Do(request, Record::JSON(&success),
                          c.with_error_record ? Record::JSON(&failure) : Record(), &response);
    // The response is filled in whether or not Do returns an error.
    EXPECT_EQ(response.status_code, c.status);
    // Stops on a mismatch, since the branches below rely on err being as expected.
    ASSERT_EQ(err.has_value(), c.want_error) << c.status << " " << c.body;
    if (err) {
      EXPECT_EQ(err->kind, ErrorKind::kHTTPStatus);
      EXPECT_EQ(err->status_code, c.status);
      // The error keeps the raw body, also when it is empty or was tried as JSON.
      EXPECT_EQ(err->body, c.body);
      EXPECT_EQ(err->message, "Error response from server. Status code: " +
                                  std::to_string(c.status) + "; message: " + c.body);
    } else {
      // A decoded error record counts as no error, so a caller has to look at the record or at the
      // status code to notice the failure. The success record stays untouched.
      EXPECT_EQ(failure["incidentID"], "i-1");
      EXPECT_TRUE(success.is_null());
    }
  }
}

TEST_F(ClientTest, ErrorRecordThatRejectsTheBodyGivesErrorResponse) {
  // This is valid JSON, so the parser accepts it and the refusal comes from the decoder. The
  // decoder's own message is dropped in favour of the status error with the raw body.
  Answer(400, R"("just a string")");
  Request request = NewAnswerRequest();
  auto err = client_.Do(request, {}, Record::Decoder([](const Json& j) -> MaybeError {
                          return j.is_object() ? MaybeError() : MakeError("not a record");
                        }));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kHTTPStatus);
  EXPECT_EQ(err->body, R"("just a string")");
}

TEST_F(ClientTest, DefaultsNeverReplaceTheRequestsOwnHeaders) {
  Answer(200, "{}");
  // Two values under one name must both be sent.
  client_.default_header.Add("X-Default", "d1");
  client_.default_header.Add("X-Default", "d2");
  client_.default_header.Add("X-Mine", "default");
  client_.default_header.Add("Accept", "text/default");

  Request plain = NewAnswerRequest();
  ASSERT_FALSE(client_.Do(plain));
  EXPECT_EQ(Seen("X-Default"), "d1|d2");
  // A default header takes precedence over the JSON Accept header, while Content-Type, which
  // nothing else sets, still gets its JSON value even on a GET without a body.
  EXPECT_EQ(Seen("Accept"), "text/default");
  EXPECT_EQ(Seen("Content-Type"), "application/json");

  // With these gone, the JSON headers are the only ones left to fill in what a request does not
  // set.
  client_.default_header = Header();
  Request own = NewAnswerRequest();
  // The lower-case name must be recognised as Content-Type, or the JSON value would be added
  // beside it.
  own.Set("Accept", "application/zip").Set("content-type", "text/plain").Set("X-Mine", "mine");
  ASSERT_FALSE(client_.Do(own));
  EXPECT_EQ(Seen("Accept"), "application/zip");
  EXPECT_EQ(Seen("Content-Type"), "text/plain");
  EXPECT_EQ(Seen("X-Mine"), "mine");

  Request bare = NewAnswerRequest();
  ASSERT_FALSE(client_.Do(bare));
  EXPECT_EQ(Seen("Accept"), "application/json");
  EXPECT_EQ(Seen("Content-Type"), "application/json");
}

TEST_F(ClientTest, WithoutJSONHeadersNoAcceptOrContentTypeIsAdded) {
  Answer(200, "PK");
  // Turns off just the two JSON headers; the request's own X-Region must still go out.
  client_.json_headers = false;
  Request request = NewAnswerRequest();
  request.Set("X-Region", "r");
  std::string body;
  ASSERT_FALSE(client_.Do(request, Record::Bytes(&body)));
  EXPECT_EQ(body, "PK");
  EXPECT_EQ(Seen("Accept"), "");
  EXPECT_EQ(Seen("Content-Type"), "");
  EXPECT_EQ(Seen("X-Region"), "r");
}

TEST_F(ClientTest, SendPutsTheBuiltRequestOnTheWireUnchanged) {
  // Streams are read once: a second build would send an empty body, and a multipart body a
  // new boundary.
  struct Case {
    std::string name;
    // Each case makes its stream when it is called, so the stream is unread when Build gets to it.
    std::function<void(Request*)> fill;
    std::string content;
  };
  std::vector<Case> cases = {
      {"streamed body",
       [](Request* r) { r->Body(std::make_shared<std::istringstream>("streamed bytes")); },
       "streamed bytes"},
      {"file part",
       [](Request* r) {
         r->File("upload", {"a.txt", std::make_shared<std::istringstream>("file bytes"), ""})
             .Field("note", "n");
       },
       "file bytes"},
  };
  Answer(200, "{}");
  client_.default_header.Add("X-Default", "d");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request request = NewAnswerRequest();
    request.Method("POST").Set("X-Own", "o");
    c.fill(&request);
    HTTPRequest built;
    // Build does all the merging of headers, so the result can be inspected before anything is
    // sent.
    ASSERT_FALSE(client_.Build(request, &built));
    EXPECT_EQ(built.header.Get("X-Default"), "d");
    EXPECT_EQ(built.header.Get("X-Own"), "o");
    EXPECT_EQ(built.header.Get("Accept"), "application/json");
    EXPECT_NE(built.body.find(c.content), std::string::npos) << built.body;

    ASSERT_FALSE(client_.Send(built));
    // A body emptied by a second build would show up as a different length.
    EXPECT_EQ(Seen("Content-Length"), std::to_string(built.body.size()));
    // The streamed body arrives in seen_body_ and the file part in seen_files_, so the two are
    // searched together.
    EXPECT_NE((seen_body_ + seen_files_).find(c.content), std::string::npos);
    // Covers the multipart boundary too, as it is part of Content-Type. Comparing with values[0]
    // works because each header here has one value; Seen would join several.
    for (const auto& [name, values] : built.header.Fields()) EXPECT_EQ(Seen(name), values[0]);
  }
}

TEST_F(ClientTest, FormRequestIsSentFormEncoded) {
  Answer(200, "{}");
  Request request = NewAnswerRequest();
  // Fields replace the body set before them, are sorted by name rather than by call order, and
  // encode a space as "+".
  request.Method("POST").Body("ignored").Field("b", "2").Field("a", "1 2");
  ASSERT_FALSE(client_.Do(request));
  EXPECT_EQ(seen_body_, "a=1+2&b=2");
  EXPECT_EQ(Seen("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(ClientTest, TransportAndBuildErrorsPassThrough) {
  Request refused("http://127.0.0.1:" + std::to_string(test::RefusedPort()) + "/x");
  Json out, failure;
  HTTPResponse response;
  auto err = client_.Do(refused, Record::JSON(&out), Record::JSON(&failure), &response);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kTransport);
  EXPECT_EQ(err->url, refused.url());
  // Nothing was received, so the status keeps its initial 0.
  EXPECT_EQ(response.status_code, 0);

  // Adding a query value forces the URL to be parsed, and the control character makes that fail
  // before any connection is tried. The kind therefore differs from the transport error above.
  Request broken("http://h/\x01");
  broken.Query("a", "b");
  err = client_.Do(broken);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kGeneric);
}

}  // namespace
}  // namespace tq::sdk::rest
