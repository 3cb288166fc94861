#include "sdk/cli/app.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tq::sdk::cli {
namespace {

// The flag list covers each form the tests need: text, number and switch kinds, a one-letter name,
// and "namespace, n", which is one flag with two spellings.
Command LoggingCommand() {
  return Command{"logging-config-update",
                 "",
                 "cv tq logging-config-update <cluster>",
                 "Update a log forwarding configuration.",
                 "tq",
                 {{"hostname", FlagKind::kText, "The host."},
                  {"port", FlagKind::kInt, "The port."},
                  {"namespace, n", FlagKind::kText, "The namespace."},
                  {"json", FlagKind::kSwitch, "JSON."},
                  {"s", FlagKind::kSwitch, "Silent."}}};
}

TEST(ParseFlags, ReadsFlagsAndArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
    std::map<std::string, std::string> values;
    std::vector<std::string> positional;
  } cases[] = {
      {{"c1", "--hostname", "h", "-port=514", "-n", "ns"},
       "",
       {{"hostname", "h"}, {"port", "514"}, {"namespace, n", "ns"}},
       {"c1"}},
      {{"--namespace=x", "-json", "--s=false", "a", "b"},
       "",
       {{"namespace, n", "x"}, {"json", "true"}, {"s", "false"}},
       {"a", "b"}},
      // Flags and positional words mix; a switch never takes the next word, and the
      // positional words keep their order. After "--" every word is positional.
      {{"--json", "a", "--s"}, "", {{"json", "true"}, {"s", "true"}}, {"a"}},
      {{"a", "-json", "b", "--port", "9", "c"},
       "",
       {{"json", "true"}, {"port", "9"}},
       {"a", "b", "c"}},
      {{"a", "-n", "-b", "c"}, "", {{"namespace, n", "-b"}}, {"a", "c"}},
      {{"a", "b", "--s=false"}, "", {{"s", "false"}}, {"a", "b"}},
      {{"--json", "--", "-x"}, "", {{"json", "true"}}, {"-x"}},
      {{"a", "--", "-x", "--json"}, "", {}, {"a", "-x", "--json"}},
      {{"a", "-", "b"}, "", {}, {"a", "-", "b"}},
      {{"a", "b", "--hostname"}, "flag needs an argument: -hostname", {}, {}},
      {{"a", "--bogus", "b"}, "flag provided but not defined: -bogus", {}, {}},
      {{"--port", "0x10"}, "", {{"port", "0x10"}}, {}},
      {{"--bogus"}, "flag provided but not defined: -bogus", {}, {}},
      {{"--hostname"}, "flag needs an argument: -hostname", {}, {}},
      {{"--port", "abc"}, "invalid value \"abc\" for flag -port: parse error", {}, {}},
      {{"--json=maybe"}, "invalid boolean value \"maybe\" for -json: parse error", {}, {}},
      {{"---json"}, "bad flag syntax: ---json", {}, {}},
      {{"x", "-h"}, "help", {}, {}},
  };
  Command command = LoggingCommand();
  for (const auto& c : cases) {
    std::map<std::string, std::string> values;
    std::vector<std::string> positional;
    std::string reason;
    ParsedLine::Kind kind = ParseFlags(command, c.args, &values, &positional, &reason);
    // The help switch is a kind of its own; "help" marks it in the table.
    if (kind == ParsedLine::Kind::kHelp) reason = "help";
    EXPECT_EQ(kind == ParsedLine::Kind::kUsage, !reason.empty() && reason != "help") << c.args[0];
    EXPECT_EQ(reason, c.reason) << c.args[0];
    if (c.reason.empty()) {
      EXPECT_EQ(values, c.values) << c.args[0];
      EXPECT_EQ(positional, c.positional) << c.args[0];
    }
  }
}

TEST(ParseLine, TellsWhatTheLineAsksFor) {
  using Kind = ParsedLine::Kind;
  App app{"corvel tq", {}, "{{.Name}}\n"};
  app.commands.push_back({LoggingCommand(), nullptr});
  const std::string c = "logging-config-update";
  struct Case {
    std::vector<std::string> args;
    Kind kind;
  } cases[] = {
      {{"kube"}, Kind::kAppHelp},
      {{"kube", "-h"}, Kind::kAppHelp},
      {{"kube", "--help"}, Kind::kAppHelp},
      {{"kube", "help"}, Kind::kAppHelp},
      {{"kube", "help", c}, Kind::kHelp},
      {{"kube", c, "-h"}, Kind::kHelp},
      {{"kube", c, "c1", "--help", "--port", "x"}, Kind::kHelp},
      {{"kube", c, "--port", "x"}, Kind::kUsage},
      {{"kube", c, "c1", "--bogus"}, Kind::kUsage},
      {{"kube", "nope", "-h"}, Kind::kUnknown},
      {{"kube", "help", "nope"}, Kind::kUnknown},
      {{"kube", c, "c1", "-n", "ns"}, Kind::kRun},
  };
  for (const Case& k : cases) {
    ParsedLine line = ParseLine(app, k.args);
    EXPECT_EQ(line.kind, k.kind) << k.args.back();
    if (k.kind == Kind::kHelp || k.kind == Kind::kUsage || k.kind == Kind::kRun) {
      ASSERT_NE(line.command, nullptr) << k.args.back();
      EXPECT_EQ(line.command->command.name, c);
    }
  }
  EXPECT_EQ(ParseLine(app, {"kube", "help", "nope"}).name, "nope");
}

TEST(RunApp, RoutesToTheActionWithParsedValues) {
  App app{"corvel tq", {}, "{{.Name}}\n"};
  std::string seen;
  app.commands.push_back({LoggingCommand(), [&](Context& c) {
                            seen = c.command().name + "|" + c.Args()[0] + "|" + c.String("n") +
                                   "|" + std::to_string(c.Int("port")) + "|" +
                                   (c.Bool("json") ? "json" : "-") + "|" +
                                   (c.IsSet("hostname") ? "set" : "unset");
                          }});
  std::ostringstream out, err;
  EXPECT_EQ(RunApp(app, {"kube", "logging-config-update", "c1", "--namespace", "ns", "-port", "9"},
                   out, err),
            Outcome::kDone);
  EXPECT_EQ(seen, "logging-config-update|c1|ns|9|-|unset");
  EXPECT_EQ(out.str(), "");
}

TEST(RunApp, ReportsHelpUsageAndUnknownCommands) {
  App app{"corvel tq", {}, "{{.Name}}\n"};
  bool ran = false;
  app.commands.push_back({LoggingCommand(), [&](Context&) { ran = true; }});
  struct Case {
    std::vector<std::string> args;
    Outcome outcome;
    std::string out, err;
  } cases[] = {
      {{"kube", "logging-config-update", "--port", "x"},
       Outcome::kUsage,
       "Incorrect Usage: invalid value \"x\" for flag -port: parse "
       "error\n\nlogging-config-update\n",
       ""},
      {{"kube", "logging-config-update", "--help"}, Outcome::kHelp, "logging-config-update\n", ""},
      {{"kube", "help", "logging-config-update"}, Outcome::kHelp, "logging-config-update\n", ""},
      {{"kube", "clusterz"}, Outcome::kUnknownCommand, "", "No help topic for 'clusterz'\n"},
      {{"kube", "help", "nope"}, Outcome::kUnknownCommand, "", "No help topic for 'nope'\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunApp(app, c.args, out, err), c.outcome) << c.args[1];
    EXPECT_EQ(out.str(), c.out) << c.args[1];
    EXPECT_EQ(err.str(), c.err) << c.args[1];
  }
  EXPECT_FALSE(ran);

  std::ostringstream out, err;
  EXPECT_EQ(RunApp(app, {"kube"}, out, err), Outcome::kHelp);
  EXPECT_NE(out.str().find("corvel tq"), std::string::npos);
  EXPECT_NE(out.str().find("logging-config-update  Update a log forwarding"), std::string::npos);
}

}  // namespace
}  // namespace tq::sdk::cli
