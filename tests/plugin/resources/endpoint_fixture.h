// A test fixture with a service stub, a fake context pointed at it and an endpoint built
// from that context, with the settings' environment overrides cleared.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/rest/transport.h"
#include "tests/plugin/resources/service_stub.h"
#include "tests/support/fake_context.h"
#include "tests/support/scoped_env.h"

namespace tq::test {

class EndpointFixture : public ::testing::Test {
 protected:
  EndpointFixture() {
    context_.iam_token = "Bearer opaque-token";
    context_.iam_refresh_token = "refresh-1";
    context_.account.GUID = "account-1";
    context_.current_space.GUID = "space-1";
    context_.region.Name = "us-south";
    context_.fake_config()->data["api-tq-endpoint"] = stub_.URL();
    Rebuild();
  }

  /// Builds the endpoint again from the context, e.g. after changing it.
  void Rebuild(const std::string& user = "", const std::string& key = "") {
    endpoint_.reset();
    endpoint_.emplace(plugin::resources::GetOstrelEndpoint(context_, http_, user, key));
    endpoint_->sleep = [this](std::chrono::milliseconds d) { sleeps_.push_back(d); };
  }

  plugin::resources::OstrelEndpoint& endpoint() { return *endpoint_; }

  ScopedEnv no_endpoint_{"api-tq-endpoint", nullptr};
  ScopedEnv no_version_{"api-version", nullptr};
  ScopedEnv no_region_{"region", nullptr};
  ScopedEnv no_timeout_{"CORVEL_TQ_TIMEOUT", nullptr};
  ServiceStub stub_;
  FakeContext context_;
  std::vector<std::chrono::milliseconds> sleeps_;
  sdk::rest::HTTPClient http_;
  std::optional<plugin::resources::OstrelEndpoint> endpoint_;
};

}  // namespace tq::test
