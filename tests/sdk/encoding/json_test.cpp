#include "sdk/encoding/json.h"

#include <gtest/gtest.h>

namespace tq {
namespace {

TEST(EncodeJSON, EscapesLikeTheHostEncoder) {
  Json v = {{"usage", "cv tq x <name> & y"},
            {"quotes",
             "\xE2\x80\x98"
             "dedicated"
             "\xE2\x80\x99"},
            {"sep",
             "a\xE2\x80\xA8"
             "b\xE2\x80\xA9"},
            {"ctl", std::string("q\"\\\n\r\t\x01", 7)},
            {"bad", "x\xFFy"},
            {"c1",
             "\xC2\x80\xC2\x9D"
             "52\xC2\x9C\xC2\xA0"}};
  EXPECT_EQ(EncodeJSON(v),
            "{\"usage\":\"cv tq x \\u003cname\\u003e \\u0026 y\","
            "\"quotes\":\"\xE2\x80\x98"
            "dedicated"
            "\xE2\x80\x99\","
            "\"sep\":\"a\\u2028b\\u2029\","
            "\"ctl\":\"q\\\"\\\\\\n\\r\\t\\u0001\","
            "\"bad\":\"x\\ufffdy\","
            "\"c1\":\"\\u0080\\u009d52\\u009c\xC2\xA0\"}");
}

TEST(EncodeJSON, KeepsMemberOrderAndWritesEmptyContainers) {
  Json v;
  v["b"] = 1;
  v["a"] = Json::array();
  v["c"] = Json::object();
  v["d"] = nullptr;
  EXPECT_EQ(EncodeJSON(v), R"({"b":1,"a":[],"c":{},"d":null})");
  // Sorting is a matter of output alone; v itself still holds b before a.
  JSONStyle sorted;
  sorted.sort_keys = true;
  EXPECT_EQ(EncodeJSON(v, sorted), R"({"a":[],"b":1,"c":{},"d":null})");
}

TEST(EncodeJSON, IndentsLikeMarshalIndent) {
  Json v = {{"name", "x"}, {"list", {1, 2}}, {"empty", Json::array()}, {"obj", {{"k", true}}}};
  EXPECT_EQ(EncodeJSONIndent(v, "    "),
            "{\n"
            "    \"name\": \"x\",\n"
            "    \"list\": [\n"
            "        1,\n"
            "        2\n"
            "    ],\n"
            "    \"empty\": [],\n"
            "    \"obj\": {\n"
            "        \"k\": true\n"
            "    }\n"
            "}");
  JSONStyle two;
  two.indent = "  ";
  EXPECT_EQ(EncodeJSON(Json::object(), two), "{}");
}

TEST(EncodeJSON, WritesNumbersInShortestForm) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {2.0, "2"},      {0.5, "0.5"},   {-3.25, "-3.25"},       {1e20, "100000000000000000000"},
      {1e21, "1e+21"}, {1e-7, "1e-7"}, {0.000001, "0.000001"}, {0, "0"}};
  for (const auto& c : cases) EXPECT_EQ(FormatJSONNumber(c.in), c.out) << c.in;
  EXPECT_EQ(EncodeJSON(Json::parse("[2, 2.0, -7, 1.5]")), "[2,2,-7,1.5]");
}

}  // namespace
}  // namespace tq
