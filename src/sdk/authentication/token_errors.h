#pragma once

#include <string>

#include "sdk/error.h"

namespace tq::sdk::authentication {

/// The token service rejected the token: kind kInvalidToken, text "Invalid token: "
/// (translated) followed by `description`.
Error InvalidTokenError(const std::string& description);

/// The token service answered with another error: kind kServer, `status_code`, `code` =
/// `error_code`, text "Remote server error. Status code: ..., error code: ..., message: ..."
/// (translated).
Error ServerError(int status_code, const std::string& error_code, const std::string& description);

}  // namespace tq::sdk::authentication
