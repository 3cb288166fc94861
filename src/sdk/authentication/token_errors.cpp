/*
 * Builds the errors for answers in which a token service refuses a refresh; the kind lets callers
 * tell a rejected token from other failures without reading the translated text.
 */
#include "sdk/authentication/token_errors.h"

#include "sdk/i18n/i18n.h"

namespace tq::sdk::authentication {

Error InvalidTokenError(const std::string& description) {
  Error e = MakeError(i18n::T("Invalid token: ") + description);
  e.kind = ErrorKind::kInvalidToken;
  // The body keeps the description without the translated prefix.
  e.body = description;
  return e;
}

Error ServerError(int status_code, const std::string& error_code, const std::string& description) {
  // The named placeholders let a translation put the three values in another order.
  Error e = MakeError(i18n::T(
      "Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: "
      "{{.Message}}",
      {{"StatusCode", std::to_string(status_code)},
       {"ErrorCode", error_code},
       {"Message", description}}));
  e.kind = ErrorKind::kServer;
  e.status_code = status_code;
  e.code = error_code;
  e.body = description;
  return e;
}

}  // namespace tq::sdk::authentication
