#include "plugin/resources/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "plugin/resources/settings.h"
#include "tests/support/fake_context.h"
#include "tests/support/scoped_env.h"

namespace tq::plugin::resources {
namespace {

using test::FakePluginConfig;
using test::ScopedEnv;

// Keys of the store that no real setting uses, so the environment stays the test's own.
constexpr char kKey[] = "tq-test-setting";

TEST(GetConfigWithDefaultTest, EnvironmentThenStoreThenDefault) {
  ScopedEnv clean(kKey, nullptr);
  FakePluginConfig config;
  EXPECT_EQ(GetConfigWithDefault(kKey, "fallback", config), "fallback");

  struct Case {
    Json stored;
    std::string text;
  };
  // Strings, booleans and numbers come back as text, so 2.5 gives "2.5". A stored empty string
  // counts as a value and hides the default, while null, arrays and objects count as not set.
  for (const Case& c : std::vector<Case>{{"eu-de", "eu-de"},
                                         {true, "true"},
                                         {false, "false"},
                                         {2, "2"},
                                         {2.5, "2.5"},
                                         {"", ""},
                                         {nullptr, "fallback"},
                                         {Json::array({"a"}), "fallback"},
                                         {Json::object({{"a", 1}}), "fallback"}}) {
    SCOPED_TRACE(c.stored.dump());
    config.data[kKey] = c.stored;
    EXPECT_EQ(GetConfigWithDefault(kKey, "fallback", config), c.text);
  }

  config.data[kKey] = "stored";
  {
    // An empty variable counts as unset, unlike an empty stored string, so the lookup goes on to
    // the store.
    ScopedEnv empty(kKey, "");
    EXPECT_EQ(GetConfigWithDefault(kKey, "fallback", config), "stored");
  }
  ScopedEnv env(kKey, "from-env");
  EXPECT_EQ(GetConfigWithDefault(kKey, "fallback", config), "from-env");
}

TEST(SetConfigTest, StoresAndSetsTheEnvironmentEvenWhenTheStoreFails) {
  // Starts from an old value to show that SetConfig replaces a variable that is already set.
  ScopedEnv clean(kKey, "old");
  FakePluginConfig config;
  ASSERT_FALSE(SetConfig(kKey, "new", config));
  EXPECT_EQ(config.data[kKey], "new");
  EXPECT_STREQ(::getenv(kKey), "new");

  ASSERT_FALSE(SetConfig(kKey, false, config));
  EXPECT_STREQ(::getenv(kKey), "false");
  // A stored false is a value like others: it comes back as "false" and does not give way to the
  // default.
  EXPECT_EQ(GetConfigWithDefault(kKey, "x", config), "false");

  // The store's error is returned unchanged, but the environment already has the new value, so
  // later lookups in this process see "later".
  config.save_error = "Unable to save plugin config: disk full";
  MaybeError err = SetConfig(kKey, "later", config);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Unable to save plugin config: disk full");
  EXPECT_STREQ(::getenv(kKey), "later");
}

TEST(BaseURLTest, EndpointAndVersion) {
  ScopedEnv no_endpoint("api-tq-endpoint", nullptr);
  ScopedEnv no_version("api-version", nullptr);
  FakePluginConfig config;
  EXPECT_EQ(GetOstrelAPIBaseURL(config), std::string(ProdOstrelEndpoint) + "/v1");

  config.data["api-tq-endpoint"] = "https://tq.example.com/";
  // The version is appended with its own slash and the endpoint is not trimmed, so a trailing
  // slash shows up twice.
  EXPECT_EQ(GetOstrelAPIBaseURL(config), "https://tq.example.com//v1");

  ASSERT_FALSE(SetConfig("api-version", "v2", config));
  EXPECT_EQ(GetOstrelAPIBaseURL(config), "https://tq.example.com//v2");
  // Set through the environment, it beats a value stored by another process later.
  config.data["api-version"] = "v3";
  EXPECT_EQ(GetOstrelAPIBaseURL(config), "https://tq.example.com//v2");
}

TEST(GetResourceTimeoutTest, Values) {
  struct Case {
    const char* env;
    int seconds;
  };
  // The whole text must be a decimal integer with an optional sign. Zero and negative values are
  // passed through, while spaces, units, fractions and a lone sign give 30. So does 99999999999,
  // which does not fit in a 32-bit int.
  for (const Case& c : std::vector<Case>{{nullptr, 30},
                                         {"", 30},
                                         {"5", 5},
                                         {"0", 0},
                                         {"-3", -3},
                                         {"+7", 7},
                                         {"007", 7},
                                         {"abc", 30},
                                         {"5s", 30},
                                         {" 5", 30},
                                         {"1.5", 30},
                                         {"-", 30},
                                         {"99999999999", 30}}) {
    // A null pointer cannot be shown as text, so the unset case gets a name.
    SCOPED_TRACE(c.env == nullptr ? "unset" : c.env);
    ScopedEnv env("CORVEL_TQ_TIMEOUT", c.env);
    EXPECT_EQ(GetResourceTimeout(), c.seconds);
  }
}

TEST(GetRetriesTest, Values) {
  struct Case {
    const char* env;
    int retries;
  };
  for (const Case& c : std::vector<Case>{{nullptr, 2},
                                         {"", 2},
                                         {"0", 0},
                                         {"5", 5},
                                         {"+1", 1},
                                         {"-1", 2},
                                         {"two", 2},
                                         {"3 ", 2},
                                         {"99999999999", 2}}) {
    SCOPED_TRACE(c.env == nullptr ? "unset" : c.env);
    ScopedEnv env("CORVEL_TQ_RETRIES", c.env);
    EXPECT_EQ(GetRetries(), c.retries);
  }
}

TEST(GetWaitTimeoutTest, Values) {
  struct Case {
    const char* env;
    int seconds;
  };
  for (const Case& c : std::vector<Case>{{nullptr, 3600},
                                         {"", 3600},
                                         {"0", 0},
                                         {"90", 90},
                                         {"-5", 3600},
                                         {"1h", 3600},
                                         {"99999999999", 3600}}) {
    SCOPED_TRACE(c.env == nullptr ? "unset" : c.env);
    ScopedEnv env("CORVEL_TQ_WAIT_TIMEOUT", c.env);
    EXPECT_EQ(GetWaitTimeout(), c.seconds);
  }
}

TEST(GetRegionTest, EnvironmentThenStoreThenHostRegion) {
  ScopedEnv no_region("region", nullptr);
  test::FakeContext context;
  // With no source set the result is empty and not an error. Each step below adds a source that
  // ranks above the previous one.
  EXPECT_EQ(getRegion(context), "");
  context.region.Name = "us-south";
  EXPECT_EQ(getRegion(context), "us-south");
  context.fake_config()->data["region"] = "eu-de";
  EXPECT_EQ(getRegion(context), "eu-de");
  ScopedEnv region("region", "ap-north");
  EXPECT_EQ(getRegion(context), "ap-north");
}

}  // namespace
}  // namespace tq::plugin::resources
