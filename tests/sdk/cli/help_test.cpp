/*
 * Checks that command help is rendered from its template first and aligned at its tabs afterwards,
 * and that a template error leaves the stream empty.
 */
#include "sdk/cli/help.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tq::sdk::cli {
namespace {

TEST(PrintCommandHelp, RendersThenAlignsColumns) {
  Command c;
  c.name = "cmd";
  c.usage = "cv tq cmd";
  c.description = "Does it";
  c.flags = {{"f", FlagKind::kSwitch, "Force"}, {"name, n", FlagKind::kText, "Name"}};
  std::ostringstream out;
  // The leading tab becomes a two-space indent, and the tab inside each flag line separates names
  // from usage.
  auto err = PrintCommandHelp(out, "{{.Name}}\n{{range .Flags}}\t{{.}}\n{{end}}", c);
  ASSERT_FALSE(err) << err->message;
  EXPECT_EQ(out.str(),
            "cmd\n"
            "  -f" +
                std::string(22, ' ') +  // up to the 22 characters of the longest names
                "Force\n"
                "  --name value, -n value  Name\n");
}

TEST(PrintCommandHelp, WritesNothingOnTemplateError) {
  std::ostringstream out;
  EXPECT_TRUE(PrintCommandHelp(out, "{{.Nope}}", Command{}));
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace tq::sdk::cli
