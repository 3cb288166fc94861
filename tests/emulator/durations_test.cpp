// Each kind of state change lasts its own duration, set at start or through the settings.
#include "tests/emulator/emulator_in_process.h"

namespace tq::emulator {
namespace {

class DurationsTest : public EmulatorTest {
 protected:
  Json Settings(const std::string& method, const Json& body, int status = 200) {
    httplib::Client client = Client();
    auto res = method == "GET"
                   ? client.Get("/_emulator/settings")
                   : client.Put("/_emulator/settings", EncodeJSON(body), "application/json");
    if (!res) {
      ADD_FAILURE() << "no answer";
      return nullptr;
    }
    EXPECT_EQ(res->status, status) << res->body;
    return Json::parse(res->body, nullptr, false);
  }
  // The "state" of the record at `path`, or "gone" when it is not found.
  std::string StateOf(const std::string& path) {
    auto res = Send("GET", path);
    if (!res) return "no answer";
    if (res->status == 404) return "gone";
    return Json::parse(res->body).value("state", "");
  }
};

TEST_F(DurationsTest, EachKindOfChangeLastsItsOwnDuration) {
  options_.change_durations = {{Change::kDeploy, 10000},
                               {Change::kReload, 20000},
                               {Change::kReboot, 30000},
                               {Change::kUpdate, 40000},
                               {Change::kDelete, 50000}};
  Restart();
  Expect(
      201, "POST", "/v1/clusters",
      Json{{"name", "c"}, {"dataCenter", "dal10"}, {"machineType", "b2c.4x16"}, {"workerNum", 3}});
  Json workers = Expect(200, "GET", "/v1/clusters/c/workers");
  ASSERT_EQ(workers.size(), 3u);
  const std::string w1 = "/v1/workers/" + workers[0]["id"].get<std::string>();
  const std::string w2 = "/v1/workers/" + workers[1]["id"].get<std::string>();
  const std::string action1 = "/v1/clusters/c/workers/" + workers[0]["id"].get<std::string>();
  const std::string remove2 = "/v1/clusters/c/workers/" + workers[1]["id"].get<std::string>();

  struct Case {
    const char* name;
    std::string method;  // empty: the change is already under way
    std::string path;
    Json body;
    std::string watched;  // the record whose state changes
    const char* during;
    const char* after;
    double seconds;
  };
  const Case cases[] = {
      {"cluster deploy", "", "", nullptr, "/v1/clusters/c", "deploying", "normal", 10},
      {"worker reload", "PUT", action1, Json{{"action", "reload"}}, w1, "reloading", "normal", 20},
      {"worker reboot", "PUT", action1, Json{{"action", "os_reboot"}}, w1, "rebooting", "normal",
       30},
      {"worker power cycle", "PUT", action1, Json{{"action", "power_cycle"}}, w1, "rebooting",
       "normal", 30},
      {"worker update", "PUT", action1, Json{{"action", "update"}}, w1, "updating", "normal", 40},
      {"master update", "PUT", "/v1/clusters/c", Json{{"action", "update"}}, "/v1/clusters/c",
       "updating", "normal", 40},
      {"worker removal", "DELETE", remove2, nullptr, w2, "deleting", "gone", 50},
      {"cluster removal", "DELETE", "/v1/clusters/c", nullptr, "/v1/clusters/c", "deleting", "gone",
       50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.method.empty()) Expect(204, c.method, c.path, c.body);
    EXPECT_EQ(StateOf(c.watched), c.during);
    // A second of margin on both sides: the service clock also runs in real time.
    Advance(c.seconds - 1);
    EXPECT_EQ(StateOf(c.watched), c.during);
    Advance(2);
    EXPECT_EQ(StateOf(c.watched), c.after);
  }
}

TEST_F(DurationsTest, SettingsShowAndChangeEveryKind) {
  options_.change_durations = {{Change::kDelete, 1500}};
  Restart();
  EXPECT_EQ(
      Settings("GET", nullptr)["durations"],
      (Json{{"deploy", 60}, {"reload", 60}, {"reboot", 60}, {"update", 60}, {"delete", 1.5}}));

  // null gives a kind the ready delay again, which the kinds without their own follow.
  Json changed = Settings(
      "PUT", Json{{"readyDelaySeconds", 7}, {"durations", {{"deploy", 3}, {"delete", nullptr}}}});
  EXPECT_EQ(changed["durations"],
            (Json{{"deploy", 3}, {"reload", 7}, {"reboot", 7}, {"update", 7}, {"delete", 7}}));
  Expect(201, "POST", "/v1/clusters", Json{{"name", "quick"}});
  Advance(4);
  EXPECT_EQ(StateOf("/v1/clusters/quick"), "normal");

  const Json bad[] = {
      Json{{"durations", {{"launch", 1}}}},
      Json{{"durations", {{"delete", -1}}}},
      Json{{"durations", {{"delete", 86401}}}},
      Json{{"durations", {{"delete", "soon"}}}},
      Json{{"durations", 5}},
      Json{{"durations", {{"update", 1}, {"launch", nullptr}}}},
  };
  for (const Json& body : bad) {
    SCOPED_TRACE(body.dump());
    Json error = Settings("PUT", body, 400);
    EXPECT_NE(error.value("description", "").find("Bad settings: "), std::string::npos) << error;
  }
  EXPECT_EQ(Settings("GET", nullptr)["durations"], changed["durations"]);  // nothing half set
}

TEST(ChangeDurationTest, ReadsKindEqualsSeconds) {
  ChangeDurations durations;
  ASSERT_EQ(ParseChangeDuration("deploy=30", &durations), std::nullopt);
  ASSERT_EQ(ParseChangeDuration("delete=0.25", &durations), std::nullopt);
  ASSERT_EQ(ParseChangeDuration("deploy=0", &durations), std::nullopt);  // the last one counts
  EXPECT_EQ(durations, (ChangeDurations{{Change::kDeploy, 0}, {Change::kDelete, 250}}));

  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"deploy", "\"deploy\" is not KIND=SECONDS"},
      {"deploy=", "\"\" in \"deploy=\" is not a number of seconds"},
      {"deploy=3s", "\"3s\" in \"deploy=3s\" is not a number of seconds"},
      {"launch=3",
       "no kind of change \"launch\" (the kinds: deploy, reload, reboot, update, delete)"},
      {"update=-1", "the duration of update must be 0 to 86400 seconds"},
      {"update=nan", "the duration of update must be 0 to 86400 seconds"},
  };
  for (const Case& c : cases) {
    MaybeError err = ParseChangeDuration(c.text, &durations);
    ASSERT_TRUE(err) << c.text;
    EXPECT_EQ(err->message, c.error);
  }
  EXPECT_EQ(durations.size(), 2u);
}

}  // namespace
}  // namespace tq::emulator
