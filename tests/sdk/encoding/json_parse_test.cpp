/*
 * Checks that deep, damaged or oversized JSON ends in a clear error or a bounded result. The
 * parsers return an error that tests true on failure, and they take a label that opens its
 * message. ParseJSON wants the whole text to be one value, while ParseFirstJSON stops after the
 * first. The last test covers the other direction, where the encoder gives up soon after a size
 * limit.
 */
#include "sdk/encoding/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace tq {
namespace {

std::string Nested(int depth) {
  // Nested(2) gives {"a":[[]],"b":1}, which is three levels. Reading b afterwards shows that
  // parsing went on past the arrays.
  return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"b\":1}";
}

TEST(JSONParseTest, NestingBeyondTheLimitIsAClearErrorNotACrash) {
  Json value;
  // The object itself is one level, so the limit leaves room for 511 arrays.
  EXPECT_FALSE(ParseJSON(Nested(kMaxJSONDepth - 1), &value, "x"));
  EXPECT_EQ(value["b"], 1);
  for (int depth : {kMaxJSONDepth, 100000}) {
    SCOPED_TRACE(depth);
    auto err = ParseJSON(Nested(depth), &value, "the answer from http://h/v1/clusters");
    ASSERT_TRUE(err);
    // The text before the arrays takes 5 bytes, so the 512th array opens at byte 5 + 512 = 517,
    // counted from 1, and is level 513 with the object around it. Both depths fail at that same
    // byte.
    EXPECT_EQ(err->message,
              "the answer from http://h/v1/clusters is not usable JSON: nested deeper than 512 "
              "levels at byte 517");
    err = ParseFirstJSON(Nested(depth), &value, "x");
    ASSERT_TRUE(err);
  }
}

TEST(JSONParseTest, BracketsInsideStringsAreNotNesting) {
  Json value;
  // The escaped quote in the middle must not end the string, or the braces after it would count as
  // nesting. The decoded length is 10000 + 1 + 10000 = 20001.
  std::string text = "[\"" + std::string(10000, '[') + "\\\"" + std::string(10000, '{') + "\"]";
  ASSERT_FALSE(ParseJSON(text, &value, "x"));
  EXPECT_EQ(value[0].get<std::string>().size(), 20001u);
}

TEST(JSONParseTest, SyntaxErrorSaysWhatAndWhereWithoutLibraryTags) {
  Json value;
  auto err = ParseJSON("{\"a\": 1,\n  \"b\" 2}", &value, "/tmp/config.json");
  ASSERT_TRUE(err);
  // The digit 2 is the seventh character of its line, after two spaces, the quoted b and one more
  // space.
  EXPECT_EQ(err->message,
            "/tmp/config.json is not valid JSON: syntax error while parsing object separator - "
            "unexpected number literal; expected ':' (line 2, column 7)");
  err = ParseJSON("", &value, "the answer from http://h/x");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message.rfind("the answer from http://h/x is not valid JSON: ", 0), 0u)
      << err->message;
  EXPECT_EQ(err->message.find("[json.exception"), std::string::npos) << err->message;
}

TEST(JSONParseTest, FirstValueIgnoresWhatFollows) {
  Json value;
  ASSERT_FALSE(ParseFirstJSON("{\"a\":1} trailing [[[", &value, "x"));
  EXPECT_EQ(value["a"], 1);
  EXPECT_TRUE(ParseJSON("{\"a\":1} trailing", &value, "x"));
}

TEST(JSONParseTest, EncoderStopsSoonAfterItsLimit) {
  // Indenting many values at depth 500 would write about 1000 bytes per value.
  Json deep = Json::array();
  Json* inner = &deep;
  for (int i = 0; i < 500; ++i) {
    inner->push_back(Json::array());
    // The parent array is not appended to again, so this pointer into it stays valid.
    inner = &inner->back();
  }
  for (int i = 0; i < 100000; ++i) inner->push_back(1);
  JSONStyle style;
  style.indent = "  ";
  const size_t limit = 1 << 20;
  std::string text = EncodeJSONLimited(deep, style, limit);
  // The limit is a stopping point and not an exact length. The full text would be about 100 MB.
  EXPECT_GT(text.size(), limit);
  EXPECT_LT(text.size(), limit + 4096);
}

}  // namespace
}  // namespace tq
