/*
 * Checks formatting with Go's verbs, where arguments come as a braced list of mixed types and a
 * mismatch is written into the text instead of raising an error.
 */
#include "sdk/encoding/sprintf.h"

#include <gtest/gtest.h>

namespace tq {
namespace {

TEST(Sprintf, FillsGoVerbs) {
  EXPECT_EQ(Sprintf("Retrieving cluster %s...", {"abc"}), "Retrieving cluster abc...");
  EXPECT_EQ(Sprintf("/clusters/%s?showResources=%t", {"c1", false}),
            "/clusters/c1?showResources=false");
  EXPECT_EQ(Sprintf("%d.%d.%d", {0, 1, 401}), "0.1.401");
  EXPECT_EQ(Sprintf("%v|%v|%v|%v", {"t", 7, true, 0.5}), "t|7|true|0.5");
  EXPECT_EQ(Sprintf("%.0fms", {12.6}), "13ms");
  EXPECT_EQ(Sprintf("100%%"), "100%");
  EXPECT_EQ(Sprintf("%-5s|%3d", {"ab", 7}), "ab   |  7");
  // The argument of %T is the type's name, already as text; Go itself would print string for this
  // value.
  EXPECT_EQ(Sprintf("expected %s, but got %T", {"int", "bool"}), "expected int, but got bool");
}

TEST(Sprintf, WritesMismatchesAsGoDoes) {
  EXPECT_EQ(Sprintf("%s and %s", {"a"}), "a and %!s(MISSING)");
  EXPECT_EQ(Sprintf("%d", {"x"}), "%!d(string=x)");
  EXPECT_EQ(Sprintf("plain", {"x"}), "plain%!(EXTRA string=x)");
  EXPECT_EQ(Sprintf("50%"), "50%!(NOVERB)");
}

TEST(Sprintf, FormatsFloatsLikePercentV) {
  EXPECT_EQ(FormatFloatV(2), "2");
  EXPECT_EQ(FormatFloatV(123456), "123456");
  // The exponent starts at 1e6 here, far earlier than in FormatJSONNumber, which still writes 1e20
  // in plain digits.
  EXPECT_EQ(FormatFloatV(1e6), "1e+06");
  EXPECT_EQ(FormatFloatV(0.0001), "0.0001");
  EXPECT_EQ(FormatFloatV(0.00001), "1e-05");
}

}  // namespace
}  // namespace tq
