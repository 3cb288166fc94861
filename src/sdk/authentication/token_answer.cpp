#include "sdk/authentication/token_answer.h"

#include "sdk/encoding/sprintf.h"

namespace tq::sdk::authentication {

rest::Client TokenServiceClient(rest::HTTPClient& http) {
  rest::Client client;
  client.http_client = &http;
  client.limits = rest::DefaultTransportOptions();
  return client;
}

MaybeError ReadTextMembers(const Json& answer,
                           std::initializer_list<std::pair<const char*, std::string*>> members) {
  if (answer.is_null()) return std::nullopt;
  if (!answer.is_object()) {
    return MakeError(
        Sprintf("json: cannot unmarshal %s into a token answer", {answer.type_name()}));
  }
  // Members are read in the order of the list, so those before a wrongly typed one are already
  // stored when the error returns.
  for (const auto& [key, target] : members) {
    auto it = answer.find(key);
    if (it == answer.end() || it->is_null()) continue;
    if (!it->is_string()) {
      return MakeError(
          Sprintf("json: cannot unmarshal %s into the text member %q", {it->type_name(), key}));
    }
    *target = it->get<std::string>();
  }
  return std::nullopt;
}

std::string JoinEndpoint(const std::string& base, const std::string& path) {
  // "host//" and "/oauth/token" give "host/oauth/token". The path must bring its own leading
  // slash; an empty base, or one of slashes only, leaves just the path.
  size_t end = base.find_last_not_of('/');
  return (end == std::string::npos ? std::string() : base.substr(0, end + 1)) + path;
}

}  // namespace tq::sdk::authentication
