#include "plugin/update_reminder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "plugin/build_number.h"
#include "plugin/resources/config.h"
#include "plugin/resources/rfc3339.h"
#include "plugin/user_messages.h"
#include "sdk/terminal/color.h"
#include "tests/support/fake_context.h"
#include "tests/support/fake_http.h"
#include "tests/support/scoped_env.h"

namespace tq::plugin {
namespace {

using test::ScopedEnv;
using Clock = std::chrono::system_clock;

// Gives the time that lies age before now, in the format the settings hold; Ago of one second,
// stored as an expiry, has already passed.
std::string Ago(std::chrono::seconds age) {
  return resources::FormatRFC3339(Clock::now() - age);
}

TEST(GetVersion, NeedsThreePartsAndReadsOthersAsZero) {
  struct Case {
    const char* text;
    bool ok;
    int major, minor, build;
  } cases[] = {
      {"0.1.402", true, 0, 1, 402}, {"1.x.3", true, 1, 0, 3},    {"0.1.402-beta", true, 0, 1, 0},
      {"0.2", false, 0, 0, 0},      {"1.2.3.4", false, 0, 0, 0}, {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    sdk::plugin::VersionType v;
    MaybeError err = getVersion(c.text, &v);
    EXPECT_EQ(!err, c.ok) << c.text;
    if (err) {
      EXPECT_EQ(err->message, "could not parse version string");
      continue;
    }
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
    EXPECT_EQ(v.build, c.build) << c.text;
  }
}

// Settings keys double as environment overrides, and storing one sets that variable for
// the rest of the process; every test starts and ends without them.
class Reminders : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk::terminal::SetColorsEnabled(false);
    context_.api_endpoint = "https://api.cloud.nuvari.com";
    context_.account.GUID = "acc-1";
    context_.iam_token = "Bearer not-a-jwt";
  }

  std::map<std::string, Json>& data() { return context_.fake_config()->data; }

  // Stores like the plug-in does, so the environment override follows.
  void Store(const std::string& key, const std::string& value) {
    (void)resources::SetConfig(key, value, context_.PluginConfig());
  }

  void ClearStore() {
    for (const auto& [key, value] : data()) test::SetEnvVar(key.c_str(), nullptr);
    data().clear();
  }

  std::string Capture(void (*check)(sdk::plugin::PluginContext&, sdk::rest::HTTPClient&,
                                    sdk::terminal::UI&)) {
    std::istringstream in;
    std::ostringstream out;
    std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out);
    check(context_, http_, *ui);
    return out.str();
  }

  // The repository listing answers `listing` once.
  void List(const std::string& listing) { http_.On("GET", "/cv/list/tessaro", 200, listing); }

  ScopedEnv repository_{"TQ_PLUGIN_REPOSITORY_URL", "https://repository.test"};
  ScopedEnv no_endpoint_{"api-tq-endpoint", nullptr};
  ScopedEnv keys_[10] = {
      {"latest-prod-version", nullptr},
      {"latest-prod-version-checked", nullptr},
      {"latest-prod-version-informed", nullptr},
      {"latest-stage-version", nullptr},
      {"latest-stage-version-checked", nullptr},
      {"latest-stage-version-informed", nullptr},
      {"user-messages", nullptr},
      {"user-messages-expires-at", nullptr},
      {"user-messages-printed-at", nullptr},
      {"api-version", nullptr},
  };
  test::FakeContext context_;
  test::FakeHTTP http_;
};

// Kind 2 counts as recent after 2 hours but not after 13, kind 0 after 5 but not after 7. The
// question has a side effect: when the answer is no, the current time is stored as the time of
// printing.
TEST_F(Reminders, MessagePrintedRecentlyUsesEachKindsPeriod) {
  struct Case {
    int kind;
    const char* key;
    std::chrono::seconds age;
    bool recent;
  } cases[] = {
      {2, "user-messages-printed-at", std::chrono::hours(2), true},
      {2, "user-messages-printed-at", std::chrono::hours(13), false},
      {0, "latest-prod-version-informed", std::chrono::hours(5), true},
      {0, "latest-prod-version-informed", std::chrono::hours(7), false},
      {1, "latest-stage-version-informed", std::chrono::hours(5), true},
  };
  for (const Case& c : cases) {
    std::string stored = Ago(c.age);
    Store(c.key, stored);
    EXPECT_EQ(messagePrintedRecently(context_, c.kind), c.recent) << c.key;
    if (!c.recent) {
      EXPECT_NE(data()[c.key], stored) << c.key;  // now recorded
    }
  }
  // An unreadable time counts as not printed. The first call replaces it with the current time, so
  // the second call answers yes.
  Store("user-messages-printed-at", "not a time");
  EXPECT_FALSE(messagePrintedRecently(context_, 2));
  EXPECT_TRUE(messagePrintedRecently(context_, 2));
}

TEST_F(Reminders, ReminderIsShownOnceAndTheVersionCached) {
  std::string saved_build = DynamicBuildNumber;
  DynamicBuildNumber = "401";
  List(R"([{"version":"0.1.400","updated":"2017-08-01T09:30:00Z"},
           {"version":"0.1.402","updated":"2017-09-01T09:30:00+02:00"}])");
  EXPECT_EQ(Capture(CheckPluginVersion),
            "\nPlugin version 0.1.402 is now available. To update run: cv plugin update "
            "tessaro -r Corvel\n\n");
  EXPECT_EQ(data()["latest-prod-version"], "0.1.402");
  EXPECT_NE(data()["latest-prod-version-informed"], "");
  EXPECT_EQ(Capture(CheckPluginVersion), "");
  ASSERT_EQ(http_.requests.size(), 1u);
  EXPECT_EQ(http_.requests[0].url, "https://repository.test/cv/list/tessaro");
  // The three seconds are this request's own limit; the client stays as it was.
  ASSERT_TRUE(http_.requests[0].limits);
  EXPECT_EQ(http_.requests[0].limits->timeout, std::chrono::seconds(3));
  EXPECT_EQ(http_.Options().timeout.count(), 0);

  // An answer that does not read leaves the cache alone and shows nothing.
  ClearStore();
  List(R"([{"version":"0.2","updated":"2017-08-01T09:30:00Z"}])");
  EXPECT_EQ(Capture(CheckPluginVersion), "");
  EXPECT_EQ(data().count("latest-prod-version"), 0u);
  List(R"([{"version":"0.1.500","updated":"yesterday"}])");
  EXPECT_EQ(Capture(CheckPluginVersion), "");
  EXPECT_EQ(data().count("latest-prod-version"), 0u);
  // Newest first: the last (oldest) entry counts.
  List(R"([{"version":"0.1.500"},{"version":"0.1.300"}])");
  EXPECT_EQ(Capture(CheckPluginVersion), "");
  EXPECT_EQ(data()["latest-prod-version"], "0.1.300");
  DynamicBuildNumber = saved_build;
}

TEST_F(Reminders, AnUnreachableRepositoryShowsNothing) {
  http_.Fail("GET", "/cv/list/tessaro", TransportFault::kConnect);
  EXPECT_EQ(Capture(CheckPluginVersion), "");
  http_.Fail("GET", "/cv/list/tessaro", TransportFault::kTimeout);
  EXPECT_EQ(Capture(CheckPluginVersion), "");
  EXPECT_TRUE(data().empty());
}

TEST_F(Reminders, MessagesAreShownOnceAndAgainWhenTheyChange) {
  Store("api-tq-endpoint", "https://tq.test");
  auto messages = [&](const std::string& list) { http_.On("GET", "/v1/messages", 200, list); };
  messages(R"x([{"id":"1","message":"Maintenance at 10:00 (100% of regions)"}])x");
  EXPECT_EQ(Capture(CheckMessages), "Maintenance at 10:00 (100% of regions)\n\n");
  EXPECT_EQ(Capture(CheckMessages), "");
  EXPECT_EQ(http_.requests.size(), 1u);  // cached for five minutes

  // Unchanged after the cache expired: still not shown within twelve hours.
  Store("user-messages-expires-at", Ago(std::chrono::seconds(1)));
  messages(R"x([{"id":"1","message":"Maintenance at 10:00 (100% of regions)"}])x");
  EXPECT_EQ(Capture(CheckMessages), "");
  EXPECT_EQ(http_.requests.size(), 2u);

  // Changed: shown at once.
  Store("user-messages-expires-at", Ago(std::chrono::seconds(1)));
  messages(R"([{"id":"2","message":"All done"}])");
  EXPECT_EQ(Capture(CheckMessages), "All done\n\n");

  // None: nothing shown, the time of the last showing untouched.
  Store("user-messages-expires-at", Ago(std::chrono::seconds(1)));
  Json printed_at = data()["user-messages-printed-at"];
  messages("[]");
  EXPECT_EQ(Capture(CheckMessages), "");
  EXPECT_EQ(data()["user-messages-printed-at"], printed_at);
}

}  // namespace
}  // namespace tq::plugin
