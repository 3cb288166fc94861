#include "plugin/commands/endpoint_validation.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/plugin/command_stop.h"
#include "sdk/terminal/color.h"
#include "tests/support/fake_context.h"
#include "tests/support/fake_http.h"
#include "tests/support/scoped_env.h"

namespace tq::plugin::commands {
namespace {

using test::ScopedEnv;

// Settings keys double as environment overrides, and storing one sets that variable for
// the rest of the process; every test starts and ends without them.
class EndpointValidation : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk::terminal::SetColorsEnabled(false);
    context_.api_endpoint = "https://api.cloud.nuvari.com";
  }

  std::string Validate(const std::string& endpoint, bool insecure, bool silent, bool* stopped) {
    std::istringstream in;
    std::ostringstream out;
    std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out);
    *stopped = false;
    try {
      EXPECT_TRUE(ValidateOstrelEndpoint(context_, http_, *ui, endpoint, insecure, silent));
    } catch (const sdk::plugin::CommandStop&) {
      *stopped = true;
    }
    return out.str();
  }

  std::map<std::string, Json>& data() { return context_.fake_config()->data; }

  ScopedEnv no_endpoint_{"api-tq-endpoint", nullptr};
  ScopedEnv no_cv_endpoint_{"api-cv-endpoint", nullptr};
  ScopedEnv no_manual_{"api-manual-init", nullptr};
  test::FakeHTTP http_;
  test::FakeContext context_;
};

TEST_F(EndpointValidation, PlainHTTPNeedsInsecure) {
  bool stopped = false;
  std::string url = "http://tq.test";
  EXPECT_EQ(Validate(url, false, false, &stopped),
            "Using user provided API endpoint: " + url +
                "\nFAILED\nInsecure endpoint requires the --insecure flag. Endpoint is: " + url +
                "\n\n");
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(data().empty());
  EXPECT_TRUE(http_.requests.empty());

  http_.On("GET", "/v1/config", 200, "{}");
  EXPECT_EQ(Validate(url, true, false, &stopped),
            "Using user provided API endpoint: " + url + "\nOK\n");
  EXPECT_FALSE(stopped);
  EXPECT_EQ(data()["api-tq-endpoint"], url);
  EXPECT_EQ(data()["api-cv-endpoint"], "https://api.cloud.nuvari.com");
}

TEST_F(EndpointValidation, EndpointsWithoutHTTPGetHTTPS) {
  // Nothing answers HTTPS there, so the import fails and the key holds its own name.
  struct Case {
    std::string given;
    std::string used;
    std::string path;  // what the fake sees after the host
  } cases[] = {
      {"127.0.0.1:1", "https://127.0.0.1:1", "/v1/config"},
      {"abc", "https://abc", "/v1/config"},
      {"ftp://x.example", "https://ftp://x.example", "//x.example/v1/config"},
  };
  for (const Case& c : cases) {
    bool stopped = false;
    http_.Fail("GET", c.path, TransportFault::kConnect);
    EXPECT_EQ(Validate(c.given, false, false, &stopped),
              "Using user provided API endpoint: " + c.used +
                  "\nFAILED\nThe endpoint could not be accessed. Try again later.\n\n");
    EXPECT_TRUE(stopped);
    EXPECT_EQ(data()["api-tq-endpoint"], "api-tq-endpoint");
    EXPECT_EQ(data()["api-cv-endpoint"], "https://api.cloud.nuvari.com");
    EXPECT_EQ(http_.requests.back().url, c.used + "/v1/config");
  }
}

TEST_F(EndpointValidation, SilentValidationSaysNothing) {
  bool stopped = false;
  http_.On("GET", "/v1/config", 200, "{}");
  EXPECT_EQ(Validate("http://tq.test", true, true, &stopped), "");
  EXPECT_FALSE(stopped);
}

TEST_F(EndpointValidation, LoginAndInitState) {
  EXPECT_TRUE(IsNewLogin(context_));
  // A login stops being new once the stored endpoint equals the context's own.
  data()["api-cv-endpoint"] = "https://api.cloud.nuvari.com";
  EXPECT_FALSE(IsNewLogin(context_));

  EXPECT_FALSE(IsInit(context_));
  data()["api-manual-init"] = "True";
  EXPECT_TRUE(IsInit(context_));
  EXPECT_TRUE(isProdManualInit(context_));
  data()["api-manual-init"] = "yes";
  EXPECT_FALSE(IsInit(context_));

  EXPECT_TRUE(isProd(context_));
  // The stored endpoint still names the production host here, so the changed answer shows that
  // isProd reads the context's endpoint.
  context_.api_endpoint = "https://api.stage1.cloud.nuvari.com";
  EXPECT_FALSE(isProd(context_));
}

}  // namespace
}  // namespace tq::plugin::commands
