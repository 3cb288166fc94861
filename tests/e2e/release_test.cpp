// A release directory as scripts/release.sh leaves it: scripts/release-listing.sh writes its
// sums and listing entry, and the emulator serves that listing to the update reminder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace tq::test {
namespace {

namespace fs = std::filesystem;

// An unset variable becomes "", because a std::string must not be built from a null pointer.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

class Release : public ::testing::Test {
 protected:
  void SetUp() override { dist_ = MakeTempDir("tq-release"); }
  void TearDown() override { fs::remove_all(dist_); }

  void Write(const std::string& name, const std::string& text) {
    test::WriteFile(dist_ + "/" + name, text);
  }
  // The release files of `version`, each with a content of its own.
  void WriteReleaseFiles(const std::string& version) {
    Write("tessaro-" + version + "-linux-amd64.tar.gz", "amd64 archive");
    Write("tessaro-" + version + "-linux-arm64.tar.gz", "arm64 archive");
    Write("tessaro_" + version + "_amd64.deb", "amd64 package");
    Write("tessaro_" + version + "_arm64.deb", "arm64 package");
    Write("tessaro-" + version + "-windows-amd64.zip", "windows archive");
    Write("tessaro-emulator-" + version + "-linux-amd64.tar.gz", "amd64 emulator archive");
    Write("tessaro-emulator-" + version + "-linux-arm64.tar.gz", "arm64 emulator archive");
    Write("tessaro-emulator_" + version + "_amd64.deb", "amd64 emulator package");
    Write("tessaro-emulator_" + version + "_arm64.deb", "arm64 emulator package");
  }
  ProcessResult WriteListing(const std::string& version) {
    return RunProcess("bash",
                      {Env("TQ_SOURCE_DIR") + "/scripts/release-listing.sh", dist_, version},
                      {{"SOURCE_DATE_EPOCH", "1765800000"}});
  }

  std::string dist_;
};

TEST_F(Release, TheListingNamesEachFileWithItsSum) {
  WriteReleaseFiles("0.1.402");
  Write("tessaro-0.1.401-linux-amd64.tar.gz", "an older release");

  ProcessResult r = WriteListing("0.1.402");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "");

  ProcessSpec check;
  check.program = "sha256sum";
  check.args = {"-c", "SHA256SUMS"};
  check.working_dir = dist_;
  r = RunProcess(check);
  EXPECT_EQ(r.out,
            "tessaro-0.1.402-linux-amd64.tar.gz: OK\ntessaro-0.1.402-linux-arm64.tar.gz: OK\n"
            "tessaro-0.1.402-windows-amd64.zip: OK\n"
            "tessaro-emulator-0.1.402-linux-amd64.tar.gz: OK\n"
            "tessaro-emulator-0.1.402-linux-arm64.tar.gz: OK\n"
            "tessaro-emulator_0.1.402_amd64.deb: OK\ntessaro-emulator_0.1.402_arm64.deb: OK\n"
            "tessaro_0.1.402_amd64.deb: OK\ntessaro_0.1.402_arm64.deb: OK\n");
  EXPECT_EQ(r.exit_status, 0);

  // The sums of the listing are those of SHA256SUMS, which sha256sum has just checked; a
  // kind and a platform together name one file.
  std::istringstream sums(ReadFile(dist_ + "/SHA256SUMS"));
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"archive", "linux-amd64"},          {"archive", "linux-arm64"},
      {"archive", "windows-amd64"},        {"emulator-archive", "linux-amd64"},
      {"emulator-archive", "linux-arm64"}, {"emulator-package", "linux-amd64"},
      {"emulator-package", "linux-arm64"}, {"package", "linux-amd64"},
      {"package", "linux-arm64"}};
  Json files = Json::array();
  std::string sum;
  std::string name;
  for (size_t i = 0; sums >> sum >> name; ++i) {
    ASSERT_LT(i, kinds.size());
    files.push_back(Json{
        {"kind", kinds[i].first}, {"platform", kinds[i].second}, {"name", name}, {"sha256", sum}});
  }
  Json listing = Json::parse(ReadFile(dist_ + "/listing.json"));
  EXPECT_EQ(listing,
            Json::array({Json{
                {"version", "0.1.402"}, {"updated", "2025-12-15T12:00:00Z"}, {"files", files}}}));

  r = WriteListing("0.1.403");
  EXPECT_NE(r.err.find("no release files of version 0.1.403"), std::string::npos) << r.err;
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(Release, TheReminderNamesTheVersionTheEmulatorServesFromTheDirectory) {
  const std::string reminder =
      "\nPlugin version 0.1.402 is now available. To update run: cv plugin update tessaro -r "
      "Corvel\n\n";
  struct Case {
    const char* name;
    std::string listing;  // "" leaves listing.json out
    std::string out;
    std::string stored;  // "latest-prod-version" afterwards
  };
  // Only a newer version brings the reminder. The running build's own version is stored without
  // one, and without a listing nothing is stored.
  const std::vector<Case> cases = {
      {"a newer release", "script", reminder + kEmptyListing, "0.1.402"},
      {"the running build", R"([{"version": "0.1.401", "updated": "2025-12-15T12:00:00Z"}])",
       kEmptyListing, "0.1.401"},
      {"no listing", "", kEmptyListing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The directory is shared by all cases, so the listing of the case before must go; removing a
    // file that does not exist is no error. The release files of the first case stay, which leaves
    // listing.json to decide the outcome.
    fs::remove(dist_ + "/listing.json");
    if (c.listing == "script") {
      WriteReleaseFiles("0.1.402");
      ASSERT_EQ(WriteListing("0.1.402").exit_status, 0);
    } else if (!c.listing.empty()) {
      Write("listing.json", c.listing);
    }
    // A new session for each case starts without a version stored by the previous one, which could
    // otherwise stand in for the lookup.
    EmulatorSession session;
    ASSERT_EQ(session.Start(false, {"--repository", dist_}), "");
    ASSERT_EQ(session.Login(), "");

    ProcessResult r = session.Run({"clusters"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exit_status, 0);
    Json settings = EmulatorSession::ReadJSONFile(session.PluginConfigPath());
    // The default "" lets a missing key and an empty value both count as nothing stored.
    EXPECT_EQ(settings.value("latest-prod-version", ""), c.stored) << settings;
  }
}

}  // namespace
}  // namespace tq::test
