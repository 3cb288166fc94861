// The manual page the build writes (tessaro.1 beside the executable), read as man shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/encoding/json.h"
#include "tests/support/catalogue_snapshot.h"
#include "tests/support/emulator_process.h"
#include "tests/support/man_page.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace tq::test {
namespace {

std::string ManPage() {
  return BuiltProgram("tessaro.1");
}

ProcessResult Render(int width, const std::vector<std::string>& extra = {}) {
  return RenderManPage(ManPage(), width, extra);
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// A flag's names as the help writes them: "--namespace value, -n value".
std::string FlagNames(const Json& flag) {
  std::string out;
  std::string names = flag.at("Name").get<std::string>() + ",";
  for (size_t start = 0, comma; (comma = names.find(',', start)) != std::string::npos;
       start = comma + 1) {
    std::string name = Trim(names.substr(start, comma - start));
    if (!out.empty()) out += ", ";
    out += (name.size() == 1 ? "-" : "--") + name;
    if (flag.at("HasValue").get<bool>()) out += " value";
  }
  return out;
}

TEST(ManualPage, HoldsEveryCommandOfTheTableWithItsUsageDescriptionAndFlags) {
  ScopedTempDir home("tq-e2e-man");
  ProcessResult metadata = RunProcess(BuiltProgram("tessaro"), {"SendMetadata"},
                                      {{"CORVEL_HOME", home.path()}, {"LC_ALL", "en_US.UTF-8"}});
  ASSERT_EQ(metadata.exit_status, 0) << metadata.err;
  const Json commands = Json::parse(metadata.out).at("Commands");
  ASSERT_EQ(commands.size(), CatalogueSnapshot().size());

  // Lines long enough that none is broken.
  ProcessResult page = Render(1000);
  ASSERT_EQ(page.exit_status, 0) << page.err;
  size_t begin = page.out.find("\nCOMMANDS\n");
  size_t end = page.out.find("\nENVIRONMENT\n");
  ASSERT_NE(begin, std::string::npos) << page.out;
  ASSERT_NE(end, std::string::npos) << page.out;
  const std::string section = page.out.substr(begin, end - begin);

  // The headings of the section, in order, are the table's commands in the help's order.
  std::vector<std::string> headings;
  std::vector<size_t> starts;
  for (size_t at = section.find("\n   "); at != std::string::npos;
       at = section.find("\n   ", at + 1)) {
    size_t line_end = section.find('\n', at + 1);
    std::string line = section.substr(at + 1, line_end - at - 1);
    if (line.size() > 3 && line[3] != ' ') {
      headings.push_back(line.substr(3));
      starts.push_back(at);
    }
  }
  std::vector<std::string> names;
  for (const Json& c : commands) names.push_back(c.at("Name").get<std::string>());
  ASSERT_EQ(headings, names);

  for (size_t i = 0; i < commands.size(); ++i) {
    const Json& c = commands[i];
    SCOPED_TRACE(names[i]);
    size_t next = i + 1 < starts.size() ? starts[i + 1] : section.size();
    const std::string text = section.substr(starts[i], next - starts[i]);
    std::string usage = c.at("Usage").get<std::string>() + "\n";
    for (size_t start = 0, nl; (nl = usage.find('\n', start)) != std::string::npos;
         start = nl + 1) {
      std::string line = Trim(usage.substr(start, nl - start));
      if (line.empty()) continue;
      EXPECT_NE(text.find("       " + line + "\n"), std::string::npos) << line;
    }
    EXPECT_NE(text.find(c.at("Description").get<std::string>()), std::string::npos) << text;
    for (const Json& flag : c.at("Flags")) {
      EXPECT_NE(text.find("       " + FlagNames(flag)), std::string::npos) << FlagNames(flag);
      EXPECT_NE(text.find(flag.at("Description").get<std::string>()), std::string::npos)
          << flag.at("Description");
    }
  }
}

TEST(ManualPage, RendersWithoutWarnings) {
  for (int width : {80, 1000}) {
    SCOPED_TRACE(width);
    ProcessResult r = Render(width, {"-ww", "-z"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_status, 0);
  }
}

}  // namespace
}  // namespace tq::test
