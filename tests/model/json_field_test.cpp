/*
 * Checks how the integer and string list decoders treat null, wrong types and out-of-range
 * numbers, and what they leave in the target.
 */
#include "model/json_field.h"

#include <gtest/gtest.h>

namespace tq::model {
namespace {

TEST(DecodeInt, TakesWholeNumbersInRange) {
  struct {
    const char* json;
    int want;  // the value read, or -7 (the prior value) when refused
    bool ok;
  } cases[] = {
      {"0", 0, true},
      {"-2147483648", -2147483648, true},
      {"2147483647", 2147483647, true},
      {"2.0", 2, true},
      {"null", -7, true},
      {"2147483648", -7, false},
      {"-2147483649", -7, false},
      {"1.5", -7, false},
      {"1e300", -7, false},
      {"\"3\"", -7, false},
      {"true", -7, false},
      {"[1]", -7, false},
  };
  for (const auto& c : cases) {
    // Null is accepted yet leaves this -7 in place, just as a refusal does, so only the returned
    // error tells them apart.
    int n = -7;
    MaybeError err = DecodeInt(Json::parse(c.json), "R.n", &n);
    EXPECT_EQ(!err, c.ok) << c.json;
    EXPECT_EQ(n, c.want) << c.json;
  }
}

// Unlike DecodeInt, a null here clears the old value; a null item becomes an empty string and
// keeps its place.
TEST(DecodeStringList, ReadsNullAsEmptyAndRejectsOtherItems) {
  std::vector<std::string> list = {"old"};
  EXPECT_FALSE(DecodeStringList(Json::parse(R"(["a", null, "b"])"), "R.l", &list));
  EXPECT_EQ(list, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_FALSE(DecodeStringList(Json(nullptr), "R.l", &list));
  EXPECT_TRUE(list.empty());
  MaybeError err = DecodeStringList(Json::parse(R"("a")"), "R.l", &list);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "json: cannot unmarshal string into field R.l of type list of string");
}

}  // namespace
}  // namespace tq::model
