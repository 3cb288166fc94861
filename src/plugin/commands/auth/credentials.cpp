// The account's credentials with the service: api-key-reset, credentials-set and
// credentials-unset. None of the values is kept by the plug-in.
#include "plugin/commands/auth/auth.h"
#include "plugin/commands/helpers.h"
#include "plugin/resources/sanitize.h"

namespace tq::plugin::commands::auth {

namespace {

// A service that quotes the key back in its error must not make it show.
std::string WithoutSecret(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + sizeof resources::PrivateDataPlaceholder - 1)) {
    text.replace(at, secret.size(), resources::PrivateDataPlaceholder);
  }
  return text;
}

// The service's record is shown field by field, so each field is masked as well.
Error WithoutSecret(Error error, const std::string& secret) {
  error.message = WithoutSecret(std::move(error.message), secret);
  if (ServiceErrorRecord* record = error.record ? &*error.record : nullptr) {
    for (std::string* field : {&record->incident_id, &record->code, &record->description,
                               &record->recovery_cli, &record->recovery_ui, &record->type}) {
      *field = WithoutSecret(std::move(*field), secret);
    }
  }
  return error;
}

}  // namespace

void APIKeyReset(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  AssertConfigured(in.f.context, ui);
  ConfirmOperation("Reset account API key?", in.c, ui);
  resources::OstrelEndpoint endpoint = in.f.Endpoint();
  if (MaybeError err = endpoint.ResetAPIKey()) FailWithError(*err, ui);
  ui.Ok();
}

// The key travels only in a request header, which the trace masks.
void CredentialsSet(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  AssertConfigured(in.f.context, ui);
  std::string user = GetRequiredString(in, flag::kInfrastructureUsername, std::nullopt);
  std::string key = GetRequiredString(in, flag::kInfrastructureAPIKey, std::nullopt);
  resources::OstrelEndpoint endpoint = in.f.Endpoint(user, key);
  if (MaybeError err = endpoint.SetCredentials()) FailWithError(WithoutSecret(*err, key), ui);
  ui.Ok();
}

void CredentialsUnset(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  AssertConfigured(in.f.context, ui);
  resources::OstrelEndpoint endpoint = in.f.Endpoint();
  if (MaybeError err = endpoint.UnsetCredentials()) FailWithError(*err, ui);
  ui.Ok();
}

}  // namespace tq::plugin::commands::auth
