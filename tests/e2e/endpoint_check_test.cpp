// The endpoint check that starts every command, when it fails: what the user is told
// (a certificate that cannot be verified, an HTTP library that cannot be loaded), what
// stays stored (a retained endpoint survives, a local fault changes nothing), and the
// settings writes whose failure must not pass for success.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/emulator_process.h"
#include "tests/support/temp_dir.h"

namespace tq::test {
namespace {

const std::string kUnreachable = "FAILED\nThe endpoint could not be accessed. Try again later.\n";

class EndpointCheck : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  Json Settings() const { return EmulatorSession::ReadJSONFile(session_.PluginConfigPath()); }

  // A directory removed after the test.
  const std::string& Dir() {
    if (dir_.empty()) dir_ = MakeTempDir("tq-endpoint-check");
    return dir_;
  }

  EmulatorSession session_;
  std::string dir_;
};

TEST_F(EndpointCheck, AnUntrustedCertificateIsNamedAndTheInitEndpointStays) {
  ASSERT_EQ(session_.Start(/*tls=*/true), "");
  ASSERT_EQ(session_.Login({"--no-plugin-settings"}), "");
  const std::string url = session_.emulator().url();
  ASSERT_EQ(session_.Run({"init", "--host", url, "-s"}).exit_status, 0);

  // Without the test authority only the system's are trusted.
  const std::map<std::string, std::string> untrusted = {{"SSL_CERT_FILE", ""},
                                                        {"SSL_CERT_DIR", ""}};
  const std::string certificate =
      "The server's certificate could not be verified: SSL certificate problem: unable to get "
      "local issuer certificate\n";
  ProcessResult r = session_.Run({"clusters"}, untrusted);
  EXPECT_EQ(r.out, kUnreachable + certificate + "\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Settings()["api-tq-endpoint"], url);

  // Trusted again, the next command works against the same endpoint.
  r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, kEmptyListing);
  EXPECT_EQ(r.exit_status, 0);

  // `init` with the endpoint marks it failed, as for any endpoint that does not answer.
  r = session_.Run({"init", "--host", url, "-s"}, untrusted);
  EXPECT_EQ(r.out, "Using user provided API endpoint: " + url + "\n" + kUnreachable + certificate +
                       "\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Settings()["api-tq-endpoint"], "api-tq-endpoint");
}

// A file by libcurl's name that is no library stands first on the search path, so the
// executable's own dlopen fails as it does when libcurl is missing.
TEST_F(EndpointCheck, AnHTTPLibraryThatCannotBeLoadedIsNamedAndNothingIsStored) {
  ASSERT_EQ(session_.Start(/*tls=*/true), "");
  ASSERT_EQ(session_.Login({"--no-plugin-settings"}), "");
  const std::string url = session_.emulator().url();
  const std::string library = Dir() + "/libcurl.so.4";
  std::ofstream{library};  // empty
  const std::map<std::string, std::string> production = {{"TQ_PRODUCTION_ENDPOINT", url}};
  std::map<std::string, std::string> broken = production;
  broken["LD_LIBRARY_PATH"] = Dir();
  const std::string failed = kUnreachable +
                             "The library libcurl.so.4 could not be loaded: " + library +
                             ": file too short\n\n\n";

  // Neither the default endpoint nor one given to `init` is marked failed.
  ProcessResult r = session_.Run({"clusters"}, broken);
  EXPECT_EQ(r.out, failed);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_FALSE(Settings().contains("api-tq-endpoint")) << Settings();
  r = session_.Run({"init", "--host", url, "-s"}, broken);
  EXPECT_EQ(r.out, "Using user provided API endpoint: " + url + "\n" + failed);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_FALSE(Settings().contains("api-tq-endpoint")) << Settings();

  // With the library back, the default endpoint serves at once.
  r = session_.Run({"clusters"}, production);
  EXPECT_EQ(r.out, kEmptyListing);
  EXPECT_EQ(r.exit_status, 0);

  // An endpoint chosen with `init` stays as well.
  ASSERT_EQ(session_.Run({"init", "--host", url, "-s"}).exit_status, 0);
  r = session_.Run({"clusters"}, broken);
  EXPECT_EQ(r.out, failed);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Settings()["api-tq-endpoint"], url);
  EXPECT_EQ(Settings()["api-manual-init"], "true");
  EXPECT_EQ(session_.Run({"clusters"}).out, kEmptyListing);
}

TEST_F(EndpointCheck, AFailedCheckKeepsTheInitEndpointAndProductionHearsNothing) {
  ASSERT_EQ(session_.Start(), "");
  ASSERT_EQ(session_.Login({"--no-plugin-settings"}), "");
  const std::string url = session_.emulator().url();
  EmulatorProcess production;
  ASSERT_EQ(production.Start(/*tls=*/false, Dir()), "");
  const std::map<std::string, std::string> env = {{"TQ_PRODUCTION_ENDPOINT", production.url()}};
  ASSERT_EQ(session_.Run({"init", "--host", url, "--insecure", "-s"}, env).exit_status, 0);

  for (const Json& fault :
       {Json{{"status", 503}, {"body", "Service Unavailable"}}, Json{{"fault", "close"}}}) {
    SCOPED_TRACE(fault.dump());
    Json answer = {{"method", "GET"}, {"path", "/v1/config"}};
    answer.merge_patch(fault);
    ASSERT_EQ(session_.emulator().Control("POST", "answers", answer).status, 201);

    // Tried once: these faults are otherwise tried again.
    std::map<std::string, std::string> once = env;
    once["CORVEL_TQ_RETRIES"] = "0";
    ProcessResult r = session_.Run({"clusters"}, once);
    EXPECT_EQ(r.out, kUnreachable + "\n\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(Settings()["api-tq-endpoint"], url);

    r = session_.Run({"clusters"}, env);
    EXPECT_EQ(r.out, kEmptyListing);
    EXPECT_EQ(r.exit_status, 0);
  }
  Json requests = production.Control("GET", "requests").json()["requests"];
  EXPECT_TRUE(requests.is_array() && requests.empty()) << requests;
}

// A settings file whose lock cannot be taken: reads work, every write fails.
TEST_F(EndpointCheck, SettingsThatCannotBeStoredFailTheCommand) {
  ASSERT_EQ(session_.Start(), "");
  ASSERT_EQ(session_.Login({"--no-plugin-settings"}), "");
  const std::string url = session_.emulator().url();
  std::filesystem::create_directories(
      std::filesystem::path(session_.PluginConfigPath()).parent_path());
  EmulatorSession::WriteJSONFile(session_.PluginConfigPath(), Json::object());
  const std::string lock = session_.PluginConfigPath() + ".lock";
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);
  const std::string unsaved =
      "FAILED\nUnable to save plugin config: open " + lock + ": is a directory\n\n\n";

  // init would say OK while the next command went elsewhere.
  ProcessResult r = session_.Run({"init", "--host", url, "--insecure", "-s"});
  EXPECT_EQ(r.out, "Using user provided API endpoint: " + url + "\n" + unsaved);
  EXPECT_EQ(r.exit_status, 1);

  // A new host login whose reset is not stored would let the next command take the last
  // login's endpoint and region.
  r = session_.Run({"clusters"});
  EXPECT_EQ(r.out, unsaved);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Settings(), Json::object());
}

}  // namespace
}  // namespace tq::test
