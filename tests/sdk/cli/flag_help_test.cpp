/*
 * Checks the help line of a single flag, built from its names, its kind and its usage text, with a
 * tab before the usage.
 */
#include "sdk/cli/flag_help.h"

#include <gtest/gtest.h>

namespace tq::sdk::cli {
namespace {

TEST(FlagHelpLine, NamesDashesValueAndDefaultByKind) {
  struct Case {
    Flag flag;
    std::string want;
  };
  // One letter gets one dash, longer names two. "value" follows each name unless the flag is a
  // switch, and a number also shows its default.
  const Case cases[] = {
      {{"s", FlagKind::kSwitch, "Quiet"}, "-s\tQuiet"},
      {{"json", FlagKind::kSwitch, "JSON"}, "--json\tJSON"},
      {{"u", FlagKind::kText, "User"}, "-u value\tUser"},
      {{"cluster", FlagKind::kText, "Cluster"}, "--cluster value\tCluster"},
      {{"port", FlagKind::kInt, "Port."}, "--port value\tPort. (default: 0)"},
      {{"namespace, n", FlagKind::kText, "Namespace"}, "--namespace value, -n value\tNamespace"},
      {{"all, a", FlagKind::kSwitch, "All"}, "--all, -a\tAll"},
      {{"x", FlagKind::kText, ""}, "-x value\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(FlagHelpLine(c.flag), c.want) << c.flag.name;
}

}  // namespace
}  // namespace tq::sdk::cli
