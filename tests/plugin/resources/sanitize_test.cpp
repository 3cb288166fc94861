/*
 * Passes text dumps of HTTP traffic through Sanitize and compares the whole result, so the lines
 * that must survive are checked as strictly as the masked ones. A value is hidden only where the
 * line starts with a listed header name in an accepted spelling, followed by a colon and a blank;
 * the header name and the line end stay as they were.
 */
#include "plugin/resources/sanitize.h"

#include <gtest/gtest.h>

namespace tq::plugin::resources {
namespace {

TEST(SanitizeTest, MasksCredentialLinesOnly) {
  const std::string dump =
      "POST /v1/credentials HTTP/1.1\r\n"
      "Authorization: Bearer eyJhbGciOi.secret\r\n"
      "X-Auth-Fundara-Apikey: key-in-canonical-form\r\n"
      "X-Auth-Fundara-APIKey: key-as-written\r\n"
      "X-Auth-Fundara-Username: visible-user\r\n"
      "X-Auth-Refresh-Token: refresh-secret\r\n"
      "authorization: lower-case stays\r\n"
      "X-Note: Authorization: mid-line stays\r\n"
      "Authorization:no-blank stays\r\n"
      "\r\n";
  EXPECT_EQ(Sanitize(dump),
            "POST /v1/credentials HTTP/1.1\r\n"
            "Authorization: [PRIVATE DATA HIDDEN]\r\n"
            "X-Auth-Fundara-Apikey: [PRIVATE DATA HIDDEN]\r\n"
            "X-Auth-Fundara-APIKey: [PRIVATE DATA HIDDEN]\r\n"
            "X-Auth-Fundara-Username: visible-user\r\n"
            "X-Auth-Refresh-Token: [PRIVATE DATA HIDDEN]\r\n"
            "authorization: lower-case stays\r\n"
            "X-Note: Authorization: mid-line stays\r\n"
            "Authorization:no-blank stays\r\n"
            "\r\n");
}

// A bare newline ends a line as well as CRLF does, and the last line is masked even without an
// end.
TEST(SanitizeTest, PlainLineEndsAndALastLineWithoutEnd) {
  EXPECT_EQ(Sanitize("a\nAuthorization: x\nAuthorization: y"),
            "a\nAuthorization: [PRIVATE DATA HIDDEN]\nAuthorization: [PRIVATE DATA HIDDEN]");
  EXPECT_EQ(Sanitize(""), "");
  // A header with nothing after the blank still gets the placeholder.
  EXPECT_EQ(Sanitize("Authorization: "), "Authorization: [PRIVATE DATA HIDDEN]");
}

}  // namespace
}  // namespace tq::plugin::resources
