/*
 * Lowers ASCII letters by arithmetic on its own copy, whatever the locale.
 */
#include "sdk/strings.h"

namespace tq::sdk {

std::string ToLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace tq::sdk
