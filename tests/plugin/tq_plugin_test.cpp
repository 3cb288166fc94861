#include "plugin/tq_plugin.h"

#include <gtest/gtest.h>

#include "plugin/build_number.h"
#include "tests/support/catalogue_snapshot.h"

namespace tq::plugin {
namespace {

TEST(TqPluginGetMetadata, DescribesThePlugin) {
  DynamicBuildNumber = PluginBuildNumber;
  TqPlugin plugin;
  sdk::plugin::PluginMetadata m;
  auto err = plugin.GetMetadata(&m);
  ASSERT_FALSE(err) << err->message;
  EXPECT_EQ(m.name, "tessaro");
  EXPECT_EQ(m.version.major, 0);
  EXPECT_EQ(m.version.minor, 1);
  EXPECT_EQ(std::to_string(m.version.build),
            std::string(PluginBuildNumber).empty() ? "10000" : std::string(PluginBuildNumber));
  EXPECT_EQ(m.min_cli_version.major, 0);
  EXPECT_EQ(m.min_cli_version.minor, 4);
  EXPECT_EQ(m.min_cli_version.build, 9);
  ASSERT_EQ(m.namespaces.size(), 1u);
  EXPECT_EQ(m.namespaces[0].name, "tq");
  const std::vector<test::SnapshotCommand> sorted = test::SnapshotByName();
  ASSERT_EQ(m.commands.size(), sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(m.commands[i].name, sorted[i].name);
}

// One optional sign and decimal digits are accepted, within the range of a 32-bit int: 2147483647
// passes and 2147483648 is out of range. Blanks, a lone sign and a hex prefix are syntax errors.
TEST(TqPluginGetMetadata, BuildNumberRules) {
  struct Case {
    std::string text;
    int want;  // the reported build number, when valid
    std::string error;
  };
  const Case cases[] = {
      {"401", 401, ""},
      {"", 10000, ""},
      {"+7", 7, ""},
      {"-3", -3, ""},
      {"007", 7, ""},
      {"2147483647", 2147483647, ""},
      {"4x1", 0, "parsing build number \"4x1\": invalid syntax"},
      {" 401", 0, "parsing build number \" 401\": invalid syntax"},
      {"401 ", 0, "parsing build number \"401 \": invalid syntax"},
      {"+", 0, "parsing build number \"+\": invalid syntax"},
      {"+-1", 0, "parsing build number \"+-1\": invalid syntax"},
      {"0x10", 0, "parsing build number \"0x10\": invalid syntax"},
      {"2147483648", 0, "parsing build number \"2147483648\": value out of range"},
  };
  for (const Case& c : cases) {
    DynamicBuildNumber = c.text;
    TqPlugin plugin;
    sdk::plugin::PluginMetadata m;
    auto err = plugin.GetMetadata(&m);
    if (c.error.empty()) {
      ASSERT_FALSE(err) << c.text << ": " << err->message;
      EXPECT_EQ(m.version.build, c.want) << c.text;
    } else {
      ASSERT_TRUE(err) << c.text;
      EXPECT_EQ(err->message, c.error);
    }
  }
  // The loop leaves its last, invalid text behind, so the variable is emptied to see the default
  // written back.
  DynamicBuildNumber = "";
  TqPlugin plugin;
  sdk::plugin::PluginMetadata m;
  ASSERT_FALSE(plugin.GetMetadata(&m));
  EXPECT_EQ(DynamicBuildNumber, "10000");  // the reported number is kept
}

}  // namespace
}  // namespace tq::plugin
