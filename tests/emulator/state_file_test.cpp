#include "emulator/state_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/emulator/emulator_in_process.h"
#include "tests/support/files.h"

namespace tq::emulator {
namespace {

namespace fs = std::filesystem;

class StateFileTest : public EmulatorTest {
 protected:
  void SetUp() override {
    options_.state_file = Scratch() + "/state.json";
    EmulatorTest::SetUp();
  }
};

TEST_F(StateFileTest, DataAndLoginsSurviveARestart) {
  Expect(201, "POST", "/v1/clusters",
         Json{{"name", "kept"},
              {"dataCenter", "dal10"},
              {"machineType", "b2c.4x16"},
              {"workerNum", 2}});
  Expect(201, "POST", "/v1/logging/kept/loggingconfig/worker", Json{{"loggingType", "nuvari"}});
  Expect(201, "POST", "/v1/clusters/kept/services",
         Json{{"serviceInstanceGUID", "db"}, {"namespaceID", "default"}});
  std::string token = Token();
  Json before = Expect(200, "GET", "/v1/clusters/kept?showResources=true");
  Json workers = Expect(200, "GET", "/v1/clusters/kept/workers");

  Restart();
  token_ = token;  // issued before the restart: still valid
  Json after = Expect(200, "GET", "/v1/clusters/kept?showResources=true");
  // The master moves to the new port of the Kubernetes API; everything else is kept.
  EXPECT_EQ(after["serverURL"],
            emulator_->KubeURL() + "/clusters/" + after["id"].get<std::string>());
  before["serverURL"] = after["serverURL"];
  EXPECT_EQ(after, before);
  EXPECT_EQ(after["state"], "deploying");
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters/kept/workers"), workers);
  EXPECT_EQ(Expect(200, "GET", "/v1/logging/kept/loggingconfig").size(), 1u);
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters/kept/services").size(), 1u);
  // The pending change was kept too.
  Advance(61);
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters/kept")["state"], "normal");
  // New clusters get fresh names and numbers after the restart.
  Expect(201, "POST", "/v1/clusters", Json{{"name", "new"}});
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters").size(), 2u);
  EXPECT_FALSE(fs::exists(options_.state_file + ".tmp-" + std::to_string(::getpid())));
}

TEST_F(StateFileTest, AnUnreadableStateFileStopsTheStartAndIsKept) {
  emulator_.reset();
  test::WriteFile(options_.state_file, "{broken");
  Emulator emulator(options_);
  std::string error;
  EXPECT_FALSE(emulator.Start(&error));
  EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
  EXPECT_EQ(test::ReadFile(options_.state_file), "{broken");
}

TEST(WriteFileSafelyTest, ReplacesTheFileWhole) {
  test::ScopedTempDir dir("tq-emulator");
  std::string path = dir.path() + "/safe-write.json";
  ASSERT_EQ(WriteFileSafely(path, "one", 0600), std::nullopt);
  ASSERT_EQ(WriteFileSafely(path, "two", 0600), std::nullopt);
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "two");
  EXPECT_NE(WriteFileSafely("/nonexistent-dir/x.json", "x", 0600), std::nullopt);
}

}  // namespace
}  // namespace tq::emulator
