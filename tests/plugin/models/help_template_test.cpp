/*
 * Renders command help through the SDK printer and compares the text character for character,
 * spaces included. Help finds a command by name, prints it with fixed English headings and returns
 * the text. The layout comes from a template whose leading tabs turn into columns: two tabs appear
 * as four spaces. Conditional parts drop out when empty, so a command without flags has no
 * parameter section.
 */
#include "plugin/models/help_template.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plugin/i18n/i18n.h"
#include "plugin/models/cli_commands.h"
#include "sdk/cli/help.h"

namespace tq::plugin::models {
namespace {

// The headings as the English catalogue shows them.
const std::string kEnglishTemplate = MakeHelpTemplate("NAME:", "ALIAS:", "USAGE:", "PARAMETERS:");

// Builds the commands anew on each call and prints the first one with this name. An unknown name
// records a failure and returns an empty text.
std::string Help(const std::string& name) {
  for (const sdk::cli::Command& c : MakeCLICommands()) {
    if (c.name != name) continue;
    std::ostringstream out;
    auto err = sdk::cli::PrintCommandHelp(out, kEnglishTemplate, c);
    EXPECT_FALSE(err) << err->message;
    return out.str();
  }
  ADD_FAILURE() << name;
  return "";
}

// Pads a flag name to the description column: 3 + 16 for "--hostname value" leaves 32 - 19 = 13
// spaces.
std::string Spaces(size_t n) {
  return std::string(n, ' ');
}

TEST(HelpTemplate, CommandWithFlags) {
  // Flag names parts are 3 spaces plus the names; the longest, "--namespace value, -n
  // value", is 27 characters, so descriptions start 32 places after the first indent.
  const std::string want =
      "NAME:\n"
      "    logging-config-update - Update a log forwarding configuration for a cluster.\n"
      "\n"
      "    USAGE:\n"
      "       cv tq logging-config-update <cluster name or id> --id <logging config id> "
      "--logsource <log source> --type <log type> --hostname <log collector hostname> --port "
      "<log collector port>  or cv tq logging-config-update <cluster name or id> --namespace, n "
      "<Namespace found in the cluster> --hostname <log collector hostname> --port <log "
      "collector port> --type <syslog>\n"
      "    \n"
      "    PARAMETERS:\n"
      "       --hostname value" +
      Spaces(13) +
      "The hostname or IP address of the log collector.\n"
      "       --port value" +
      Spaces(17) +
      "The port of the log collector. If one is not specified, 514 will be used for syslog. "
      "(default: 0)\n"
      "       --type value" +
      Spaces(17) +
      "The log forwarding protocol that you want to use. Only syslog is supported for namespace "
      "configurations because nuvari is already supported by default. For all other logging "
      "configurations both nuvari and syslog are supported.\n"
      "       --namespace value, -n value" +
      Spaces(2) +
      "The namespace to which you want to apply the log forwarding configuration. Only use this "
      "flag if you do not specify a log source. If you do not specify a namespace, then all "
      "namespaces will use this configuration.\n"
      "       --id value" +
      Spaces(19) +
      "The ID of the logging configuration to which you want to apply the logging configuration "
      "to.\n"
      "       --logsource value" +
      Spaces(12) +
      "The log source for which you want to update log forwarding. Accepted values are "
      "application, worker, kubernetes, and ingress.\n"
      "    \n";
  // `port` is the integer flag, and it alone ends in a default value; the text flags show none.
  EXPECT_EQ(Help("logging-config-update"), want);
}

TEST(HelpTemplate, CommandWithoutFlagsHasNoOptionsSection) {
  // The last line holds four spaces because the template's two tabs before the flag block are
  // printed even when that block is empty.
  EXPECT_EQ(Help("messages"),
            "NAME:\n"
            "    messages - View the current user messages\n"
            "\n"
            "    USAGE:\n"
            "       cv tq messages\n"
            "    \n");
}

TEST(HelpTemplate, UsageContinuationLinesKeepTheirTabsAsColumns) {
  const std::string help = Help("region-set");
  // Searches for the usage block alone. Its first line is indented by seven, four from the tabs
  // and three spaces of the template; the continuation lines come out at six.
  EXPECT_NE(help.find("       cv tq region-set\n"
                      "      Presents a dialog to choose a region\n"
                      "      Optional Usage: cv tq region <region>\n"
                      "    \n"),
            std::string::npos)
      << help;
}

TEST(HelpTemplate, HeadingsPassThroughTheTranslationFunction) {
  // The identifier is "OPTIONS:", which English shows as "PARAMETERS:".
  EXPECT_EQ(HelpTemplate(), MakeHelpTemplate(i18n::T("NAME:"), i18n::T("ALIAS:"), i18n::T("USAGE:"),
                                             i18n::T("OPTIONS:")));
  // One-letter headings show where each argument lands. "A" sits inside `with .ShortName`, so the
  // alias part appears only for a command that has a short name.
  EXPECT_EQ(MakeHelpTemplate("N", "A", "U", "O"),
            "N\n\t\t{{.Name}} - {{.Description}}{{with .ShortName}}\n\t\tA\n\t\t   "
            "{{.}}{{end}}\n\n\t\tU\n\t\t   {{.Usage}}\n\t\t{{with .Flags}}\n\t\tO\n\t\t{{range "
            ".}}   {{.}}\n\t\t{{end}}{{end}}\n");
}

}  // namespace
}  // namespace tq::plugin::models
