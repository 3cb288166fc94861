#include "plugin/resources/service_queries.h"

#include "model/error_response.h"
#include "plugin/resources/config.h"
#include "sdk/rest/client.h"
#include "sdk/rest/request.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::resources {
namespace {

namespace rest = sdk::rest;
namespace trace = sdk::trace;

std::string RequestText(const rest::Request& request) {
  std::string text = request.method() + " " + request.url();
  for (const auto& [name, values] : request.header().Fields()) {
    for (const std::string& value : values) text += " " + name + ": " + value;
  }
  return text;
}

/// GETs `url` without authentication and hands a successful answer to `success`; the
/// service's configuration error record is read on failure.
MaybeError UnauthenticatedGet(const std::string& url, rest::HTTPClient& http,
                              const rest::Record& success) {
  rest::Request request(url);
  request.Set("Accept", "application/json");
  rest::Client client;  // no default headers
  client.http_client = &http;
  // Every command sends the validation request first: without the resource time-out a
  // server that never answers would block each of them for ever.
  client.limits = rest::ResourceTransportOptions(std::chrono::seconds(GetResourceTimeout()));
  model::ConfigErrorResponse failure;
  auto error_record = rest::Record::Decoder(
      [&failure](const Json& json) { return model::FromJSON(json, &failure); });

  trace::Logf("Preparing to make request: %s", {RequestText(request)});
  rest::HTTPResponse response;
  MaybeError err = client.Do(request, success, error_record, &response);
  if (!failure.error_message.empty()) {
    trace::Logf("Request failed with message: %s", {failure.error_message});
    return MakeError(failure.error_message);
  }
  // An error answer whose JSON body carried no message is still a failure.
  if (!err && (response.status_code < 200 || response.status_code > 299))
    err = rest::ErrorResponse(response.status_code, response.body);
  if (err) {
    trace::Logf("Request failed with generic error: %s", {err->message});
    return err;
  }
  return std::nullopt;
}

}  // namespace

Expected<std::vector<model::Region>> GetRegions(const sdk::plugin::PluginConfig& config,
                                                rest::HTTPClient& http) {
  model::Regions regions;
  auto success = rest::Record::Decoder(
      [&regions](const Json& json) { return model::FromJSON(json, &regions); });
  if (MaybeError err = UnauthenticatedGet(GetOstrelAPIBaseURL(config) + "/regions", http, success))
    return *err;
  return std::move(regions.regions);
}

MaybeError ImportConfigFromOstrelAPI(const sdk::plugin::PluginConfig& config,
                                     rest::HTTPClient& http) {
  return ImportConfigFromEndpoint(GetOstrelEndpointURL(config), config, http);
}

MaybeError ImportConfigFromEndpoint(const std::string& endpoint,
                                    const sdk::plugin::PluginConfig& config,
                                    rest::HTTPClient& http) {
  Json discarded;
  return UnauthenticatedGet(endpoint + "/" + GetAPIVersion(config) + "/config", http,
                            rest::Record::JSON(&discarded));
}

}  // namespace tq::plugin::resources
