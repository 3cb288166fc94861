/*
 * Tests the commands that reset the API key and that set or remove the infrastructure credentials.
 * The fixture supplies a logged-in context and canned HTTP replies, and the tests check the
 * printed text, the requests and what is left in the stored configuration. Much of this guards the
 * secret key: it may travel in a header, but must not be stored or printed.
 */
#include <gtest/gtest.h>

#include "tests/plugin/commands/command_fixture.h"

namespace tq::plugin::commands {
namespace {

class CredentialCommands : public test::CommandTest {};

TEST_F(CredentialCommands, EachNeedsALogin) {
  // An empty account GUID is what the commands take as not being logged in.
  context.account.GUID = "";
  for (const char* command : {"api-key-reset", "credentials-set", "credentials-unset"}) {
    Result r = Run({command});
    EXPECT_EQ(r.out, "FAILED\nThe client is not yet configured. Run `cv login`.\n\n") << command;
    EXPECT_TRUE(r.failed);
  }
}

TEST_F(CredentialCommands, APIKeyResetAsksFirst) {
  struct Case {
    std::string input;
    bool reset;
  } cases[] = {{"y\n", true}, {"Yes\n", true}, {"n\n", false}, {"", false}, {"maybe\n", false}};
  for (const Case& c : cases) {
    // A reply is registered only for the answers that confirm. No input at all counts as a
    // refusal, as does an unknown word.
    if (c.reset) http.On("POST", "/v1/keys", 204, "");
    Result r = Run({"api-key-reset"}, c.input);
    std::string question = "Reset account API key? (Y/N)> ";
    if (c.reset) {
      EXPECT_EQ(r.out, question + c.input + "OK\n");
    } else {
      // Only the start of the output and the failure text are checked, which leaves open what is
      // printed between them.
      EXPECT_EQ(r.out.rfind(question, 0), 0u) << r.out;
      EXPECT_NE(r.out.find("FAILED\nOperation cancelled\n\n"), std::string::npos) << r.out;
      EXPECT_TRUE(r.failed);
    }
  }
}

TEST_F(CredentialCommands, CredentialsSetNeedsBothFlagsUserNameFirst) {
  struct Case {
    std::vector<std::string> args;
    std::string missing;
  } cases[] = {
      {{"credentials-set"}, "infrastructure-username"},
      {{"credentials-set", "--infrastructure-api-key", "k"}, "infrastructure-username"},
      {{"credentials-set", "--infrastructure-username", "u"}, "infrastructure-api-key"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.out, "FAILED\nParameter --" + c.missing + " is required\n\n");
    EXPECT_TRUE(r.failed);
  }
}

TEST_F(CredentialCommands, CredentialsTravelTrimmedInHeadersAndAreNotStored) {
  http.On("POST", "/v1/credentials", 204, "");
  // The spaces and the tab around the values must be gone from the headers.
  Result r = Run({"credentials-set", "--infrastructure-username", " user1 ",
                  "--infrastructure-api-key", "\tsecret-key "});
  EXPECT_EQ(r.out, "OK\n");
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].header.Get("X-Auth-Fundara-Username"), "user1");
  EXPECT_EQ(http.requests[0].header.Get("X-Auth-Fundara-APIKey"), "secret-key");
  EXPECT_EQ(http.requests[0].body, "");
  // Searches the JSON text of each stored value, so a credential nested inside an object would be
  // found too.
  for (const auto& [key, value] : context.fake_config()->data) {
    EXPECT_EQ(value.dump().find("secret-key"), std::string::npos) << key;
    EXPECT_EQ(value.dump().find("user1"), std::string::npos) << key;
  }
}

// The service's description repeats the key that was sent. The command must replace it with the
// fixed marker before printing, while the rest of the message stays readable.
TEST_F(CredentialCommands, AKeyQuotedBackByTheServiceIsHidden) {
  http.On("POST", "/v1/credentials", 400,
          R"({"incidentID":"i-1","code":"E0007","description":"The key secret-key is not valid.",)"
          R"("type":"Authentication"})");
  Result r = Run({"credentials-set", "--infrastructure-username", "u", "--infrastructure-api-key",
                  "secret-key"});
  EXPECT_EQ(r.out,
            "FAILED\n\nThe key [PRIVATE DATA HIDDEN] is not valid. (E0007)\nIncident ID: i-1\n");
  EXPECT_TRUE(r.failed);
}

TEST_F(CredentialCommands, UnsetAndServiceErrors) {
  http.On("DELETE", "/v1/credentials", 204, "");
  EXPECT_EQ(Run({"credentials-unset"}).out, "OK\n");
  // The same request now gets an error reply, for the second run.
  http.On("DELETE", "/v1/credentials", 500,
          R"({"incidentID":"i-2","code":"E0500","description":"Try later.","type":"General"})");
  Result r = Run({"credentials-unset"});
  EXPECT_EQ(r.out, "FAILED\n\nTry later. (E0500)\nIncident ID: i-2\n");
  EXPECT_TRUE(r.failed);
}

}  // namespace
}  // namespace tq::plugin::commands
