/*
 * Checks what Request.Build produces from the values collected by the chained setters: method,
 * URL, headers and body. Nothing is sent; the tests compare the finished HTTPRequest, mostly
 * through MustBuild. Together they fix which setting wins when several are given, and how names
 * and values are encoded and ordered.
 */
#include "sdk/rest/request.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tq::sdk::rest {
namespace {

HTTPRequest MustBuild(Request& request) {
  HTTPRequest built;
  auto err = request.Build(&built);
  // The message is read only when the check fails, which is when err holds a value.
  EXPECT_FALSE(err) << err->message;
  return built;
}

TEST(RequestTest, NewRequestIsAGetWithTheURLUnchanged) {
  // The query keeps its order b, a, because without added values the URL is not rewritten.
  Request request = NewRequest("https://api.example.com/v1/x?b=2&a=1");
  HTTPRequest built = MustBuild(request);
  EXPECT_EQ(built.method, "GET");
  EXPECT_EQ(built.url, "https://api.example.com/v1/x?b=2&a=1");
  EXPECT_TRUE(built.header.Empty());
  EXPECT_EQ(built.body, "");
}

TEST(RequestTest, QueryValuesMergeWithTheURLQuerySortedByName) {
  struct Case {
    std::string url, want;
  };
  // Once a value is added, the whole query is sorted by name, with the URL's own values ahead of
  // added ones of the same name. The value "&= /" becomes %26%3D+%2F, and the fragment stays at
  // the end.
  for (const Case& c : std::vector<Case>{
           {"https://h/p?zeta=1&b=x+y", "https://h/p?a=%26%3D+%2F&b=x+y&b=2&zeta=1#frag"},
           {"https://h/p", "https://h/p?a=%26%3D+%2F&b=2#frag"},
           {"/relative?b=1", "/relative?a=%26%3D+%2F&b=1&b=2#frag"},
       }) {
    Request request(c.url + "#frag");
    request.Query("b", "2").Query("a", "&= /");
    EXPECT_EQ(MustBuild(request).url, c.want) << c.url;
  }
}

TEST(RequestTest, AnUnparsableURLFailsTheBuildOnlyWhenQueryValuesAreAdded) {
  // The same bad URL builds here because nothing makes Build parse it.
  Request plain("http://h/a\x7f");
  HTTPRequest built;
  EXPECT_FALSE(plain.Build(&built));
  Request request("http://h/a\x7f");
  request.Query("a", "b");
  auto err = request.Build(&built);
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("invalid control character in URL"), std::string::npos);
}

TEST(RequestTest, HeaderNamesAreCanonical) {
  Request request("http://h/");
  // Add collects values under one name whatever its case, while Set replaces them, so only "d"
  // remains for Content-Type. A name with a space is no valid header name and is kept as written.
  request.Add("x-auth-refresh-token", "a")
      .Add("X-AUTH-REFRESH-TOKEN", "b")
      .Set("content-type", "c");
  request.Set("Content-TYPE", "d").Add("with space", "e");
  HTTPRequest built = MustBuild(request);
  EXPECT_EQ(built.header.Values("X-Auth-Refresh-Token"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(built.header.Values("Content-Type"), (std::vector<std::string>{"d"}));
  EXPECT_EQ(built.header.Fields().count("with space"), 1u);
}

TEST(RequestTest, BodyKinds) {
  Request none("http://h/");
  EXPECT_EQ(MustBuild(none).body, "");

  Request text("http://h/");
  text.Body("raw <text> & bytes");
  EXPECT_EQ(MustBuild(text).body, "raw <text> & bytes");

  Request reader("http://h/");
  reader.Body(std::make_shared<std::istringstream>("streamed"));
  EXPECT_EQ(MustBuild(reader).body, "streamed");

  Request json("http://h/");
  // Members keep the order they were given in, and "<" is escaped.
  json.JSONBody(Json{{"name", "a<b"}, {"count", 2}, {"ok", true}});
  EXPECT_EQ(MustBuild(json).body, R"({"name":"a\u003cb","count":2,"ok":true})");
  // A JSON body can be built a second time, and it sets no Content-Type by itself.
  EXPECT_FALSE(MustBuild(json).header.Has("Content-Type"));
}

TEST(RequestTest, FormFieldsWinOverTheBodyAndAreSortedByName) {
  Request request("http://h/");
  request.Method("POST").JSONBody(Json{{"ignored", true}});
  request.Field("uaa_client_secret", "").Field("grant_type", "refresh_token");
  // Values of the same name keep the order they were added in, and é is encoded as its two UTF-8
  // bytes, %C3%A9.
  request.Field("a", "x y").Field("a", "é&");
  HTTPRequest built = MustBuild(request);
  EXPECT_EQ(built.body, "a=x+y&a=%C3%A9%26&grant_type=refresh_token&uaa_client_secret=");
  EXPECT_EQ(built.header.Get("Content-Type"), "application/x-www-form-urlencoded");
  // Build also leaves the content type in the request itself, not just in its result.
  EXPECT_EQ(request.header().Get("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(RequestTest, MultipartBodyHoldsFilesThenFields) {
  Request request("http://h/upload");
  // The field is added first, yet its part comes after the files in the body.
  request.Method("POST").Field("note", "hello");
  // An empty type becomes application/octet-stream. Quotes and backslashes in the file name get a
  // backslash.
  request.File("doc", {"a\"b\\c.txt", std::make_shared<std::istringstream>("file content"), ""});
  // The line break in the file name is written as %0D%0A; sent raw, it would end the header line.
  request.File("img", {"x\r\ny.png", std::make_shared<std::istringstream>("PNG"), "image/png"});
  HTTPRequest built = MustBuild(request);
  std::string type = built.header.Get("Content-Type");
  // The next line takes everything after the first "=", which is the boundary only if this prefix
  // holds.
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
  std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(boundary.size(), 60u);
  EXPECT_EQ(built.body,
            "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"doc\"; filename=\"a\\\"b\\\\c.txt\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\nfile content\r\n--" +
                boundary +
                "\r\nContent-Disposition: form-data; name=\"img\"; filename=\"x%0D%0Ay.png\"\r\n"
                "Content-Type: image/png\r\n\r\nPNG\r\n--" +
                boundary + "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n--" +
                boundary + "--\r\n");

  Request other("http://h/upload");
  other.File("doc", {"f", std::make_shared<std::istringstream>("x"), ""});
  EXPECT_NE(MustBuild(other).header.Get("Content-Type"), type) << "boundaries are random";
}

TEST(RequestTest, AnInvalidMethodFailsTheBuild) {
  Request request("http://h/");
  // A space cannot be part of a method; it would split the request line.
  request.Method("GET /x");
  HTTPRequest built;
  auto err = request.Build(&built);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "net/http: invalid method \"GET /x\"");
}

}  // namespace
}  // namespace tq::sdk::rest
