// Texts as the user gets them where a literal rendering would have garbled them: a
// message missing from a language's catalogue, a service text with "%" in it, and the mode
// of a new trace file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/emulator_process.h"

namespace tq::test {
namespace {

class OutputTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
    ASSERT_EQ(session_.emulator().Control("POST", "seed", Json{{"clusters", 1}}).status, 201);
  }
  EmulatorSession session_;
};

// The French catalogue has no cluster-update question: it is asked in its English catalogue
// text, with the cluster and the version filled in, never as its identifier.
TEST_F(OutputTexts, AMessageMissingFromACatalogueIsItsFilledEnglishText) {
  Json host = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
  host["Locale"] = "fr_FR";
  EmulatorSession::WriteJSONFile(session_.HostConfigPath(), host);
  ProcessResult r = session_.Run({"cluster-update", kCluster, "-s"});
  EXPECT_EQ(r.out.rfind("During the update, you cannot access or change the cluster.", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("Are you sure you want to update your Kubernetes API server " +
                       std::string(kCluster) + " to the default version? (Y/N)> "),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("{{"), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_status, 1);
}

// A service text goes out as the service wrote it: no "%" in it is read as a format.
TEST_F(OutputTexts, TextsWithPercentSignsArePrintedAsTyped) {
  const Json error = {{"incidentID", "i-1"},
                      {"code", "E0001"},
                      {"description", "Disk 100% full: %s %d %%"},
                      {"type", "x"}};
  ControlAnswer a = session_.emulator().Control(
      "POST", "answers",
      Json{{"method", "GET"}, {"path", "/v1/clusters/c9"}, {"status", 404}, {"json", error}});
  ASSERT_EQ(a.status, 201) << a.body;
  ProcessResult r = session_.Run({"cluster-get", "c9", "-s"});
  EXPECT_EQ(r.out,
            "Retrieving cluster c9...\nFAILED\n\nDisk 100% full: %s %d %% (E0001)\nIncident ID: "
            "i-1\n\n");
  EXPECT_EQ(r.exit_status, 1);
}

// A trace holds every request with its tokens masked, but still what the user did: it is
// made readable by its owner only, and later runs append to it.
TEST_F(OutputTexts, ANewTraceFileIsTheOwnersOnly) {
  const std::string trace = session_.home() + "/trace.log";
  ASSERT_EQ(session_.Run({"clusters", "-s"}, {{"CORVEL_TRACE", trace}}).exit_status, 0);
  struct stat st {};
  ASSERT_EQ(stat(trace.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const off_t first = st.st_size;
  ASSERT_EQ(session_.Run({"clusters", "-s"}, {{"CORVEL_TRACE", trace}}).exit_status, 0);
  ASSERT_EQ(stat(trace.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_GT(st.st_size, first);
}

}  // namespace
}  // namespace tq::test
