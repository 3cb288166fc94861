// A fixture that runs an emulator in-process on a free port and talks to it over HTTP.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "emulator/server.h"
#include "sdk/encoding/json.h"
#include "tests/support/temp_dir.h"

namespace tq::emulator {

class EmulatorTest : public ::testing::Test {
 protected:
  /// Options of the emulator started by `SetUp`; tests may change them and `Restart`.
  Options options_ = [] {
    Options o;
    o.port = 0;
    o.ready_delay_seconds = 60;  // transitions happen when a test advances the clock
    return o;
  }();

  void SetUp() override { Restart(); }
  void TearDown() override {
    emulator_.reset();
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
  }

  /// A directory of this test's own, made at the first call and removed after the test.
  const std::string& Scratch() {
    if (scratch_.empty()) scratch_ = test::MakeTempDir("tq-emulator");
    return scratch_;
  }

  void Restart() {
    emulator_.reset();
    emulator_ = std::make_unique<Emulator>(options_);
    std::string error;
    ASSERT_TRUE(emulator_->Start(&error)) << error;
    token_.clear();
  }

  httplib::Client Client() {
    httplib::Client client(emulator_->URL());
    // A net against a hung emulator, not a measurement: seeding 10,000 clusters took over
    // 10 s on a loaded CI machine.
    client.set_read_timeout(60);
    if (!emulator_->CACertFile().empty()) {
      client.set_ca_cert_path(emulator_->CACertFile().c_str());
      client.enable_server_certificate_verification(true);
    }
    return client;
  }

  /// A valid IAM access token from the control API.
  const std::string& Token() {
    if (token_.empty()) token_ = IssueToken(3600);
    return token_;
  }

  std::string IssueToken(int64_t lifetime) {
    auto res = Client().Post("/_emulator/tokens", EncodeJSON(Json{{"expiresIn", lifetime}}),
                             "application/json");
    EXPECT_TRUE(res && res->status == 200);
    return res ? Json::parse(res->body)["access_token"].get<std::string>() : "";
  }

  /// The headers the plug-in sends.
  httplib::Headers Headers(const std::string& region = "us-south") {
    return {{"Authorization", "Bearer " + Token()},
            {"X-Region", region},
            {"X-Auth-Resource-Account", "5e1a2b3c4d5e6f708192a3b4c5d6e7f8"},
            {"Accept", "application/json"}};
  }

  /// Sends a request with the plug-in's headers; the body (if any) is JSON.
  httplib::Result Send(const std::string& method, const std::string& path,
                       const Json& body = nullptr) {
    httplib::Client client = Client();
    std::string text = body.is_null() ? "" : EncodeJSON(body);
    if (method == "GET") return client.Get(path, Headers());
    if (method == "POST") return client.Post(path, Headers(), text, "application/json");
    if (method == "PUT") return client.Put(path, Headers(), text, "application/json");
    if (method == "PATCH") return client.Patch(path, Headers(), text, "application/json");
    return client.Delete(path, Headers(), text, "application/json");
  }

  /// Sends a request and checks its status; returns the decoded body (null when empty).
  Json Expect(int status, const std::string& method, const std::string& path,
              const Json& body = nullptr) {
    httplib::Result res = Send(method, path, body);
    if (!res) {
      ADD_FAILURE() << method << " " << path << ": " << httplib::to_string(res.error());
      return nullptr;
    }
    EXPECT_EQ(res->status, status) << method << " " << path << ": " << res->body;
    if (res->body.empty()) return nullptr;
    Json json = Json::parse(res->body, nullptr, false);
    return json.is_discarded() ? Json(res->body) : json;
  }

  /// Moves the service clock on, so that pending transitions complete.
  void Advance(double seconds) {
    auto res = Client().Post("/_emulator/advance", EncodeJSON(Json{{"seconds", seconds}}),
                             "application/json");
    ASSERT_TRUE(res && res->status == 200);
  }

  std::unique_ptr<Emulator> emulator_;
  std::string token_;
  std::string scratch_;
};

}  // namespace tq::emulator
