// A faults file: canned answers set up at start, served like those of the control API.
#include "emulator/faults.h"

#include <sys/stat.h>

#include <fstream>

#include "tests/emulator/emulator_in_process.h"

namespace tq::emulator {
namespace {

class FaultsTest : public EmulatorTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = Scratch() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(FaultsTest, TheFileSetsUpAnswersAndResetsInItsOrder) {
  std::string path = Write("faults.json", R"([
    {"method": "GET", "path": "/v1/regions", "status": 503, "headers": {"Retry-After": "1"},
     "json": {"description": "busy"}, "times": 2},
    {"path": "/v1/regions", "fault": "reset"}
  ])");
  ASSERT_EQ(LoadFaultsFile(path, &options_.faults), std::nullopt);
  Restart();
  auto listed = Client().Get("/_emulator/answers");
  ASSERT_TRUE(listed);
  EXPECT_EQ(Json::parse(listed->body).size(), 2u);

  for (int i = 0; i < 2; ++i) {
    auto busy = Client().Get("/v1/regions");
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 503);
    EXPECT_EQ(busy->get_header_value("Retry-After"), "1");
    EXPECT_EQ(busy->body, R"({"description":"busy"})");
  }
  EXPECT_FALSE(Client().Get("/v1/regions"));  // reset without an answer
  auto served = Client().Get("/v1/regions");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(Json::parse(Client().Get("/_emulator/answers")->body), Json::array());

  // One answer needs no array.
  std::vector<CannedAnswer> one;
  ASSERT_EQ(LoadFaultsFile(Write("one.json", R"({"path": "/v1/clusters", "status": 500})"), &one),
            std::nullopt);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].status, 500);
  EXPECT_EQ(one[0].times, 1);
}

TEST_F(FaultsTest, ABadFileIsRefusedNamingItAndTheAnswer) {
  const std::string dir = Scratch() + "/a-directory";
  ::mkdir(dir.c_str(), 0700);
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {Scratch() + "/missing.json",
       "cannot read the faults file " + Scratch() + "/missing.json: No such file or directory"},
      {dir, "the faults file " + dir + " is not a regular file of at most 4 MiB"},
      {Write("broken.json", R"([{"path": ")"), Scratch() + "/broken.json: not JSON (at byte 12)"},
      {Write("number.json", "42"),
       Scratch() + "/number.json: not an array of answers or one answer"},
      {Write("second.json", R"([{"path": "/a"}, {"status": 503}])"),
       Scratch() + "/second.json: answer 2: An answer needs at least a \"path\"."},
      {Write("fault.json", R"([{"path": "/a", "fault": "hang"}])"),
       Scratch() + "/fault.json: answer 1: \"fault\" is \"close\" or \"reset\"."},
      {Write("times.json", R"([{"path": "/a", "status": 503, "times": 0}])"),
       Scratch() + "/times.json: answer 1: \"times\" must be at least 1 and \"delayMs\" 0 to "
                   "600000."},
  };
  for (const Case& c : cases) {
    std::vector<CannedAnswer> answers(1);
    MaybeError err = LoadFaultsFile(c.path, &answers);
    ASSERT_TRUE(err) << c.path;
    EXPECT_EQ(err->message, c.error);
    EXPECT_EQ(answers.size(), 1u);  // left as it was
  }
}

}  // namespace
}  // namespace tq::emulator
