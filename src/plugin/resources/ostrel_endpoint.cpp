#include "plugin/resources/ostrel_endpoint.h"

#include <chrono>

#include "model/error_response.h"
#include "plugin/resources/config.h"
#include "plugin/resources/jwt_token.h"
#include "plugin/resources/rfc3339.h"
#include "plugin/resources/sanitize.h"
#include "sdk/encoding/json_parse.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/rest/http_message.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::resources {
namespace {

namespace rest = sdk::rest;
namespace trace = sdk::trace;
using sdk::terminal::HeaderColor;

constexpr char kExpiredLogin[] =
    "Login token is expired. Please update tokens using 'cv login' and try again";

// Re-encoding a large result only to throw the text away is the costliest part of a big
// listing, so the body is rendered only for a logger that keeps it.
bool Tracing() {
  // A logger of another type than NullLogger counts as one that keeps its text.
  return dynamic_cast<trace::NullLogger*>(&trace::Logger()) == nullptr;
}

std::string ResponseText(const rest::HTTPResponse& response) {
  // Status 0 stands for an exchange that brought no answer, so there is no head to dump.
  if (response.status_code == 0) return "<no response>";
  return Sanitize(rest::DumpResponseHead(response)) + response.body;
}

std::string DescribeError(const Error& error) {
  return Sprintf("Error{Message:%q StatusCode:%d Body:%q}",
                 {error.message, error.status_code, error.body});
}

}  // namespace

Result DiscardedResult() {
  // Both closures share ownership of the value, so it outlives this function and the trace can
  // still show a body the caller ignores.
  auto value = std::make_shared<Json>();
  return {[value](const Json& json) -> MaybeError {
            *value = json;
            return std::nullopt;
          },
          [value] { return *value; }};
}

MaybeError PrintJSON(const Json& value, std::string* out) {
  // The encoder reports a value it cannot encode by throwing; callers here expect a returned
  // error, and `*out` then keeps its old content.
  try {
    *out = EncodeJSON(value);
  } catch (const Json::exception& e) {
    return MakeError(JSONExceptionText(e));
  }
  return std::nullopt;
}

std::string TraceJSON(const Json& value) {
  std::string text;
  // Sending the record encodes it again and reports the failure there.
  if (PrintJSON(value, &text)) return "";
  return text;
}

OstrelEndpoint GetOstrelEndpoint(sdk::plugin::PluginContext& context, sdk::rest::HTTPClient& http,
                                 const std::string& user, const std::string& key) {
  OstrelEndpoint endpoint;
  endpoint.access_token = context.IAMToken();
  endpoint.base_url = GetOstrelAPIBaseURL(context.PluginConfig());
  endpoint.account_id = context.Account().GUID;
  endpoint.space_id = context.CurrentSpace().GUID;
  endpoint.refresh_token = context.IAMRefreshToken();
  endpoint.fundara_username = user;
  endpoint.fundara_api_key = key;
  endpoint.context = &context;
  endpoint.transport = &http;
  return endpoint;
}

rest::Request OstrelEndpoint::newRequest(const std::string& method, const std::string& path,
                                         const Json* body, bool download) const {
  rest::Request request(base_url + path);
  request.Method(method);
  request.Set("Authorization", access_token);
  request.Set("X-Auth-Refresh-Token", refresh_token);
  request.Set("X-Auth-Resource-Account", account_id);
  if (!download && !space_id.empty()) request.Set("X-Auth-Resource-Space", space_id);
  request.Set("X-Region", context != nullptr ? getRegion(*context) : "");
  // A download asks for a file, not JSON, with nothing but the credentials and the region.
  if (download) return request;
  request.Set("Accept", "application/json");
  request.Set("Content-Type", "application/json");
  if (!fundara_username.empty()) request.Set("X-Auth-Fundara-Username", fundara_username);
  if (!fundara_api_key.empty()) request.Set("X-Auth-Fundara-APIKey", fundara_api_key);
  if (body != nullptr) request.JSONBody(*body);
  return request;
}

rest::Client OstrelEndpoint::client() {
  rest::Client client;
  // newRequest sets every header of the endpoint's requests, downloads included.
  client.json_headers = false;
  client.http_client = transport;
  client.limits = rest::ResourceTransportOptions(std::chrono::seconds(GetResourceTimeout()));
  return client;
}

MaybeError OstrelEndpoint::refreshIAMTokenIfNeeded() {
  trace::Log({"Validating IAM token locally"});
  if (context == nullptr) return std::nullopt;
  StandardClaims claims;
  if (parseJWTToken(context->IAMToken(), &claims)) return std::nullopt;
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  if (!ClaimsExpired(claims, now)) return std::nullopt;

  trace::Log({"The IAM token is expired, attempting to refresh"});
  std::string token;
  if (transport == nullptr) return MakeError(kExpiredLogin);
  if (MaybeError err = context->RefreshIAMToken(&token, *transport)) {
    trace::Log({"Failed to refresh IAM token"});
    trace::Log({"err", err->message});
    // Logging in again would not mend a host file that cannot be written.
    if (err->kind == ErrorKind::kConfiguration) return err;
    return MakeError(kExpiredLogin);
  }
  trace::Log({"Successfully refreshed the IAM token"});
  trace::Log({"Sleeping for a moment to allow token issue time to become valid"});
  access_token = token;
  // A token issued this very second may not be valid yet at the service.
  if (sleep) sleep(std::chrono::milliseconds(1000));
  return std::nullopt;
}

namespace {

// The request's head, tokens hidden, as the trace shows it.
MaybeError TraceRequest(const rest::HTTPRequest& built,
                        std::chrono::system_clock::time_point start) {
  std::string request_dump;
  if (MaybeError err = rest::DumpRequestHead(built, &request_dump)) {
    trace::Logf("An error occurred while dumping request:\n%s\n", {err->message});
    return err;
  }
  trace::Logf("\n%s [%s]\n%s\n",
              {HeaderColor("REQUEST:"), FormatRFC3339(start), Sanitize(request_dump)});
  return std::nullopt;
}

// The service's error record as the error of the call: the record travels with it, its
// JSON text is what the trace shows.
Error ServiceError(model::ErrorResponse failure, const rest::HTTPResponse& response,
                   bool download) {
  if (!download) trace::Logf("Request failed with response: %v", {ResponseText(response)});
  std::string text;
  if (MaybeError print_err = PrintJSON(model::ToJSON(failure), &text)) {
    trace::Logf("Could not unmarshal JSON: %v", {print_err->message});
    return MakeError(Sprintf("Request failed with response: %v", {ResponseText(response)}));
  }
  Error service_error = MakeError(text);
  service_error.status_code = response.status_code;
  service_error.body = response.body;
  service_error.record = std::move(failure);
  return service_error;
}

// An exchange that failed without the service's record.
Error ExchangeError(Error err, const rest::HTTPRequest& built, const rest::HTTPResponse& response,
                    bool download) {
  if (!download) trace::Log({"err", err.message});
  if (err.kind == ErrorKind::kTransport) {
    // The fault and its reason stay, so a caller can still tell what went wrong.
    if (err.url.empty()) err.url = built.url;
    err.message = Sprintf("unable to connect to %s", {err.url});
    return err;
  }
  if (!download) {
    trace::Logf("Request failed with error: %s, %s", {DescribeError(err), ResponseText(response)});
  }
  return err;
}

// An answer outside 2xx that is no error record.
Error UnexpectedStatus(const rest::HTTPResponse& response, bool download) {
  if (!download) {
    trace::Logf("Request responded with unexpected return code %d: %v",
                {response.status_code, ResponseText(response)});
  }
  Error unexpected =
      MakeError(Sprintf("Received unexpected response code: %d", {response.status_code}));
  unexpected.status_code = response.status_code;
  unexpected.body = response.body;
  return unexpected;
}

// The answer's head and decoded body, tokens hidden, as the trace shows them.
MaybeError TraceResponse(const rest::HTTPResponse& response, const Result& result,
                         std::chrono::system_clock::time_point end, double elapsed_ms) {
  std::string response_dump = rest::DumpResponseHead(response);
  std::string body_text;
  try {
    body_text = EncodeJSONIndent(result.encode ? result.encode() : Json(nullptr), "    ");
  } catch (const Json::exception& e) {
    trace::Logf("An error occurred while dumping response body:\n%s\n", {e.what()});
    return MakeError(JSONExceptionText(e));
  }
  trace::Logf("\n%s [%s] %s %.0fms\n%s\n%s\n%s\n\n",
              {HeaderColor("RESPONSE:"), FormatRFC3339(end), HeaderColor("Elapsed:"), elapsed_ms,
               Sanitize(response_dump), HeaderColor("Body:"), body_text});
  return std::nullopt;
}

}  // namespace

MaybeError OstrelEndpoint::makeRequest(const std::string& method, const std::string& path,
                                       const Json* body, const Result& result) {
  if (MaybeError err = refreshIAMTokenIfNeeded()) return err;

  // A download's answer holds credentials: the trace gets only the caller's line about it
  // and, through the failure helpers, the final error.
  const bool download = static_cast<bool>(result.download);
  auto start = std::chrono::system_clock::now();
  auto start_tick = std::chrono::steady_clock::now();
  rest::Request request = newRequest(method, path, body, download);
  if (!download) trace::Logf("Request URL %s %s%s", {method, base_url, path});

  rest::Client sender = client();
  rest::HTTPRequest built;
  if (MaybeError err = sender.Build(request, &built)) {
    trace::Logf("An error occurred while building request:\n%s\n", {err->message});
    return err;
  }
  if (!download) {
    if (MaybeError err = TraceRequest(built, start)) return err;
  }

  model::ErrorResponse failure;
  rest::Record success = download        ? rest::Record::Sink(result.download)
                         : result.decode ? rest::Record::Decoder(result.decode, result.fast)
                                         : rest::Record();
  rest::Record error_record = rest::Record::Decoder(
      [&failure](const Json& json) { return model::FromJSON(json, &failure); });
  rest::HTTPResponse response;
  MaybeError err = sender.Send(built, success, error_record, &response);
  auto end = std::chrono::system_clock::now();
  double elapsed_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_tick)
          .count();

  if (!failure.incident_id.empty()) return ServiceError(std::move(failure), response, download);
  if (err) return ExchangeError(std::move(*err), built, response, download);
  if (response.status_code < 200 || response.status_code > 299) {
    return UnexpectedStatus(response, download);
  }
  if (download || !Tracing()) return std::nullopt;
  return TraceResponse(response, result, end, elapsed_ms);
}

}  // namespace tq::plugin::resources
