// Small text helpers.
#pragma once

#include <optional>
#include <string>

namespace tq::sdk {

/// `text` with ASCII letters in lower case; other bytes unchanged.
std::string ToLower(std::string text);

/// The boolean spellings of the parser and the settings store: "1", "t", "T", "TRUE",
/// "true", "True" and "0", "f", "F", "FALSE", "false", "False"; nothing for any other text.
std::optional<bool> ParseBool(const std::string& text);

}  // namespace tq::sdk
