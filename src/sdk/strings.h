// Small text helpers.
#pragma once

#include <string>

namespace tq::sdk {

/// `text` with ASCII letters in lower case; other bytes unchanged.
std::string ToLower(std::string text);

}  // namespace tq::sdk
