/*
 * Copies a dump line by line and swaps the rest of a line that starts with a credential header for
 * a placeholder. The prefix list is built on first use and shared afterwards; other lines pass
 * through unchanged.
 */
#include "plugin/resources/sanitize.h"

#include <vector>

#include "sdk/rest/header.h"

namespace tq::plugin::resources {
namespace {

// Header names reach a dump in canonical form, so "X-Auth-Fundara-APIKey" appears as
// "X-Auth-Fundara-Apikey"; both spellings are masked.
const std::vector<std::string>& MaskedPrefixes() {
  static const std::vector<std::string> prefixes = [] {
    std::vector<std::string> out;
    for (const char* name : {"Authorization", "X-Auth-Refresh-Token", "X-Auth-Fundara-APIKey"}) {
      out.push_back(std::string(name) + ": ");
      std::string canonical = sdk::rest::CanonicalHeaderKey(name) + ": ";
      if (canonical != out.back()) out.push_back(canonical);
    }
    return out;
  }();
  return prefixes;
}

}  // namespace

std::string Sanitize(std::string_view dump) {
  std::string out;
  out.reserve(dump.size());
  size_t start = 0;
  // A dump ending in a line feed leaves start equal to size(); that last, empty piece adds
  // nothing, so the output ends as the input did.
  while (start <= dump.size()) {
    size_t end = dump.find('\n', start);
    std::string_view line =
        dump.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    bool masked = false;
    for (const std::string& prefix : MaskedPrefixes()) {
      // substr stops at the line's end, so a line shorter than the prefix just fails to match.
      if (line.substr(0, prefix.size()) == prefix) {
        out += prefix;
        out += PrivateDataPlaceholder;
        // The line end itself stays, carriage return included.
        if (!line.empty() && line.back() == '\r') out += '\r';
        masked = true;
        break;
      }
    }
    if (!masked) out += line;
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace tq::plugin::resources
