// The emulator as its users get it: the archive the release makes, its manual page and user's
// manual, and the CI job of docs/EMULATOR.md, taken from the document and run against the
// archive's executable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"
#include "tests/support/man_page.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace tq::test {
namespace {

namespace fs = std::filesystem;

std::string SourceFile(const std::string& name) {
  const char* dir = std::getenv("TQ_SOURCE_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

// The blocks of the document marked "<!-- ci-example: NAME -->", by NAME: the fenced block
// that follows the mark, without its fences.
std::map<std::string, std::string> MarkedBlocks(const std::string& doc) {
  std::map<std::string, std::string> blocks;
  const std::string mark = "<!-- ci-example: ";
  for (size_t at = doc.find(mark); at != std::string::npos; at = doc.find(mark, at + 1)) {
    size_t name_end = doc.find(" -->\n", at);
    size_t fence = name_end == std::string::npos ? name_end : name_end + 5;
    if (fence == std::string::npos || doc.compare(fence, 3, "```") != 0) {
      ADD_FAILURE() << "no fenced block after " << doc.substr(at, 60);
      continue;
    }
    size_t begin = doc.find('\n', fence) + 1;
    size_t end = doc.find("\n```\n", begin);
    if (end == std::string::npos) {
      ADD_FAILURE() << "an unclosed block after " << doc.substr(at, 60);
      continue;
    }
    blocks[doc.substr(at + mark.size(), name_end - at - mark.size())] =
        doc.substr(begin, end - begin + 1);
  }
  return blocks;
}

// The command of the workflow's step "- run: bash ci/...": how the job is started.
std::vector<std::string> JobCommand(const std::string& workflow) {
  const std::string step = "- run: bash ";
  size_t at = workflow.find(step);
  if (at == std::string::npos) return {};
  size_t begin = at + step.size();
  return {"bash", workflow.substr(begin, workflow.find('\n', begin) - begin)};
}

// "MODE NAME" of each member of a tarball, in the archive's order.
std::vector<std::string> Members(const std::string& archive) {
  ProcessResult list = RunProcess("tar", {"-tvzf", archive});
  EXPECT_EQ(list.exit_status, 0) << list.err;
  std::vector<std::string> out;
  std::istringstream lines(list.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string mode, owner, size, date, time, name;
    fields >> mode >> owner >> size >> date >> time >> name;
    out.push_back(mode + " " + name);
  }
  return out;
}

#if defined(__aarch64__)
constexpr char kArch[] = "arm64";
#else
constexpr char kArch[] = "amd64";
#endif
// Only the archive's name carries it.
constexpr char kVersion[] = "0.1.401";

// The archive is made by the release's own packaging step (scripts/package-linux.sh, which
// scripts/release.sh runs for every platform) from this build's emulator: the release
// compiles the same sources with the same options, only without the tests, and building it
// whole here would take minutes. The job then runs the executable unpacked from that archive
// (stripped, as shipped), with the plug-in of this build behind a stand-in `cv`.
TEST(EmulatorRelease, TheDocumentedCIJobRunsAgainstTheArchivesExecutable) {
  ScopedTempDir dir("tq-e2e-emulator-release");
  ProcessResult packaged =
      RunProcess("bash",
                 {SourceFile("scripts/package-linux.sh"), "--archive-only", "tessaro-emulator",
                  BuiltProgram(""), kArch, kVersion, dir.path() + "/work", dir.path() + "/dist"},
                 {{"SOURCE_DATE_EPOCH", "1765800000"}});
  ASSERT_EQ(packaged.exit_status, 0) << packaged.out << packaged.err;
  const std::string name = std::string("tessaro-emulator-") + kVersion + "-linux-" + kArch;
  const std::string archive = dir.path() + "/dist/" + name + ".tar.gz";
  EXPECT_EQ(Members(archive), (std::vector<std::string>{
                                  "drwxr-xr-x " + name + "/",
                                  "-rw-r--r-- " + name + "/EMULATOR.md",
                                  "-rw-r--r-- " + name + "/LICENSE",
                                  "-rwxr-xr-x " + name + "/tessaro-emulator",
                                  "-rw-r--r-- " + name + "/tessaro-emulator.1",
                              }));
  ProcessResult unpacked = RunProcess("tar", {"-xzf", archive, "-C", dir.path()});
  ASSERT_EQ(unpacked.exit_status, 0) << unpacked.err;
  const std::string installed = dir.path() + "/" + name;
  const std::string doc = ReadFile(SourceFile("docs/EMULATOR.md"));
  EXPECT_EQ(ReadFile(installed + "/EMULATOR.md"), doc);

  std::map<std::string, std::string> blocks = MarkedBlocks(doc);
  std::set<std::string> names;
  for (const auto& [block, text] : blocks) names.insert(block);
  ASSERT_EQ(names, (std::set<std::string>{"ci/faults.json", "ci/tq-emulator-job.sh", "deploy.sh",
                                          "workflow"}));
  const std::vector<std::string> command = JobCommand(blocks["workflow"]);
  ASSERT_EQ(command, (std::vector<std::string>{"bash", "ci/tq-emulator-job.sh"}));

  // The host CLI runs the plug-in with the command line after "tq".
  const std::string bin = dir.path() + "/bin";
  WriteFile(bin + "/cv",
            "#!/bin/sh\n[ \"$1\" = tq ] || { echo \"cv: only tq here\" >&2; exit 3; }\n"
            "shift\nexec '" +
                BuiltProgram("tessaro") + "' \"$@\"\n");
  fs::permissions(bin + "/cv", fs::perms::owner_all);

  struct Case {
    const char* name;
    std::string faults_from, faults_to;  // a change to the document's faults file
    int status;
    std::string out_end;
    std::string err_part;  // "" expects nothing on standard error
  };
  const Case cases[] = {
      {"as documented", "", "", 0, "\nThe CI job passed\n", ""},
      // The job catches a script that cannot ride the faults out.
      {"more faults than retries", R"("times": 2)", R"("times": 3)", 1, "Creating cluster...\nOK\n",
       "Try again later."},
      // The job reports an emulator that does not start, and still cleans up.
      {"a faults file the emulator refuses", R"("fault": "reset")", R"("fault": "hang")", 1, "",
       "tessaro-emulator: ci/faults.json: answer 2: \"fault\" is \"close\" or \"reset\".\n"
       "the emulator did not start\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string job = dir.path() + "/job-" + std::to_string(&c - cases);
    const std::string tmp = job + "-tmp";
    for (const auto& [file, text] : blocks) {
      if (file == "workflow") continue;
      std::string content = text;
      if (file == "ci/faults.json" && !c.faults_from.empty()) {
        size_t at = content.find(c.faults_from);
        ASSERT_NE(at, std::string::npos) << content;
        content.replace(at, c.faults_from.size(), c.faults_to);
      }
      WriteFile(job + "/" + file, content);
      if (file.ends_with(".sh")) fs::permissions(job + "/" + file, fs::perms::owner_all);
    }
    fs::create_directories(tmp);

    ProcessSpec spec;
    spec.program = command[0];
    spec.args = {command[1]};
    spec.working_dir = job;
    spec.env = {{"PATH", installed + ":" + bin + ":" + std::getenv("PATH")},
                {"TMPDIR", tmp},
                {"LANG", "C"}};
    spec.unset_env = {"SSL_CERT_FILE",
                      "SSL_CERT_DIR",
                      "CORVEL_HOME",
                      "CORVEL_TRACE",
                      "CORVEL_COLOR",
                      "CORVEL_TQ_RETRIES",
                      "CORVEL_TQ_TIMEOUT",
                      "TQ_PRODUCTION_ENDPOINT",
                      "TQ_PLUGIN_REPOSITORY_URL",
                      "LC_ALL",
                      "LC_MESSAGES",
                      "LANGUAGE"};
    spec.timeout_seconds = 180;
    ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.exit_status, c.status) << r.out << r.err;
    EXPECT_TRUE(r.out.ends_with(c.out_end)) << r.out;
    if (c.err_part.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    }
    // However it ended, the job stopped the emulator and removed its files.
    EXPECT_TRUE(fs::is_empty(tmp)) << Tree(tmp).size();
  }
}

// The options and control calls that --help names.
std::vector<std::string> HelpNames() {
  ProcessResult help = RunProcess(BuiltProgram("tessaro-emulator"), {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  std::vector<std::string> names;
  std::istringstream lines(help.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("  --") || line.starts_with("  -h, --")) {
      size_t begin = line.find("--");
      names.push_back(line.substr(begin, line.find_first_of(" ,", begin) - begin));
    }
    size_t control = line.find(" /_emulator/");
    if (control != std::string::npos && line.find_first_not_of(' ') < control) {
      size_t begin = control + 1;
      size_t end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz_-/", begin);
      names.push_back(line.substr(begin, end - begin));
    }
  }
  return names;
}

TEST(EmulatorManual, ThePageAndTheDocumentDescribeEveryOptionAndControlCallOfTheHelp) {
  const std::vector<std::string> names = HelpNames();
  ASSERT_GE(names.size(), 20u) << ::testing::PrintToString(names);
  ProcessResult page = RenderManPage(BuiltProgram("tessaro-emulator.1"), 1000);
  ASSERT_EQ(page.exit_status, 0) << page.err;
  const std::string doc = ReadFile(SourceFile("docs/EMULATOR.md"));
  for (const std::string& name : names) {
    EXPECT_NE(page.out.find(name), std::string::npos) << name << " is not in the manual page";
    EXPECT_NE(doc.find(name), std::string::npos) << name << " is not in docs/EMULATOR.md";
  }
}

TEST(EmulatorManual, ThePageRendersWithoutWarnings) {
  for (int width : {80, 1000}) {
    SCOPED_TRACE(width);
    ProcessResult r = RenderManPage(BuiltProgram("tessaro-emulator.1"), width, {"-ww", "-z"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_status, 0);
  }
}

}  // namespace
}  // namespace tq::test
