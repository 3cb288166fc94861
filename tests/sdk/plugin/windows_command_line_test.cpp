#include "sdk/plugin/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace tq::sdk::plugin {
namespace {

TEST(QuoteWindowsArgument, QuotesOnlyWhatTheSplitterWouldChange) {
  const struct {
    std::string arg;
    std::string quoted;
  } cases[] = {
      {"plain", "plain"},
      {"C:\\dir\\file", "C:\\dir\\file"},  // backslashes alone are literal
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},                          // a\"b: the backslash doubled, then \"
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},  // before the closing quote
      {"x\\\\ y", "\"x\\\\ y\""},                            // not before a quote: as they are
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteWindowsArgument(c.arg), c.quoted) << c.arg;
}

TEST(WindowsCommandLine, ProgramQuotedWithoutEscapesThenArguments) {
  EXPECT_EQ(WindowsCommandLine("cv", {}), "cv");
  EXPECT_EQ(WindowsCommandLine("C:\\Program Files\\cv.exe", {"service-keys", "my key", ""}),
            "\"C:\\Program Files\\cv.exe\" service-keys \"my key\" \"\"");
}

}  // namespace
}  // namespace tq::sdk::plugin
