/*
 * Checks how the configuration directory is found from environment variables and which paths are
 * derived from it. WindowsHomeDir is tested as a plain function of three texts. The other tests
 * change the real environment, so their fixture saves it, clears it and puts it back afterwards.
 */
#include "sdk/configuration/config_helpers/config_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tq::sdk::configuration::config_helpers {
namespace {

namespace fs = std::filesystem;

// Drive and path are joined whenever either one is set, even if that gives half a path such as
// "H:". The profile is used only when both are empty.
TEST(WindowsHomeDir, DriveAndPathElseProfile) {
  struct Case {
    const char* drive;
    const char* path;
    const char* profile;
    const char* want;
  } cases[] = {
      {"C:", "\\Users\\ada", "C:\\Users\\other", "C:\\Users\\ada"},
      {"", "", "C:\\Users\\ada", "C:\\Users\\ada"},
      {"", "\\Users\\ada", "C:\\Users\\other", "\\Users\\ada"},  // only one part is set
      {"H:", "", "C:\\Users\\ada", "H:"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindowsHomeDir(c.drive, c.path, c.profile), c.want)
        << c.drive << "|" << c.path << "|" << c.profile;
  }
}

class LocationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("tq-home");
    // Each variable that can decide the location is removed, so the settings of the machine
    // running the tests cannot change a result.
    for (const char* name : {"CORVEL_HOME", "HOMEDRIVE", "HOMEPATH", "USERPROFILE", "HOME"}) {
      const char* v = std::getenv(name);
      // A variable that was unset is kept as nullopt, apart from one set to an empty text, so that
      // TearDown can restore either state exactly.
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
      test::SetEnvVar(name, nullptr);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        test::SetEnvVar(name.c_str(), value->c_str());
      else
        test::SetEnvVar(name.c_str(), nullptr);
    }
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(LocationsTest, CorvelHomeDecidesEveryPath) {
  test::SetEnvVar("CORVEL_HOME", dir_.string().c_str());
  // HOME points to another place to show that it is ignored once CORVEL_HOME is set.
  test::SetEnvVar("HOME", "/nonexistent-home");
  const std::string base = dir_.string() + "/.corvel";
  EXPECT_EQ(ConfigDir(), base);
  EXPECT_EQ(ConfigFilePath(), base + "/config.json");
  EXPECT_EQ(CFConfigFilePath(), base + "/.cf/config.json");
  EXPECT_EQ(PluginRepoDir(), base + "/plugins");
  EXPECT_EQ(PluginDir("tessaro"), base + "/plugins/tessaro");
  EXPECT_EQ(TempDir(), base + "/tmp");
}

TEST_F(LocationsTest, HomeRulesWhenCorvelHomeIsEmpty) {
  // An empty CORVEL_HOME counts as not set.
  test::SetEnvVar("CORVEL_HOME", "");
  test::SetEnvVar("HOME", "/home/ada");
  EXPECT_EQ(ConfigDir(), "/home/ada/.corvel");
  // The variables are added from the weakest to the strongest: USERPROFILE wins over HOME, and
  // HOMEDRIVE with HOMEPATH wins over both. Each step would give the old path if the order of
  // precedence changed.
  test::SetEnvVar("USERPROFILE", "/profiles/ada");
  EXPECT_EQ(ConfigDir(), "/profiles/ada/.corvel");
  test::SetEnvVar("HOMEDRIVE", "/drive");
  test::SetEnvVar("HOMEPATH", "/ada");
  EXPECT_EQ(ConfigDir(), "/drive/ada/.corvel");
}

TEST_F(LocationsTest, CreateTempDirMakesParents) {
  // Neither "deep" nor "er" exists yet, so the whole chain of directories has to be made.
  test::SetEnvVar("CORVEL_HOME", (dir_ / "deep" / "er").string().c_str());
  ASSERT_FALSE(CreateTempDir());
  EXPECT_TRUE(fs::is_directory(dir_ / "deep" / "er" / ".corvel" / "tmp"));
  ASSERT_FALSE(CreateTempDir());  // existing directory is fine
}

TEST_F(LocationsTest, CreateTempDirReportsAFileInTheWay) {
  test::SetEnvVar("CORVEL_HOME", dir_.string().c_str());
  fs::create_directories(dir_ / ".corvel");
  { std::ofstream(dir_ / ".corvel" / "tmp") << "x"; }
  // A plain file now has the name of the directory, and unlike an existing directory it must be
  // reported.
  auto err = CreateTempDir();
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("not a directory"), std::string::npos) << err->message;
}

}  // namespace
}  // namespace tq::sdk::configuration::config_helpers
