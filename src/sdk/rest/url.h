#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/error.h"

namespace tq::sdk::rest {

/// Query or form values: name → values in the order they were added.
using Values = std::map<std::string, std::vector<std::string>>;

/// The parts of an absolute or relative URL.
struct URL {
  std::string scheme;    ///< lower case, without ":"; empty for a relative reference
  std::string userinfo;  ///< before "@" in the authority, still escaped
  std::string host;      ///< host name or bracketed address, with ":port" when given
  std::string path;      ///< still escaped
  std::string query;     ///< after "?", still escaped
  bool has_query = false;
  std::string fragment;  ///< after "#"
  bool has_fragment = false;
  bool has_authority = false;  ///< written with "//"

  /// The host without port and brackets.
  std::string Hostname() const;
  /// The port text, or "" when none is given.
  std::string Port() const;
  /// Path and query as they go on the request line ("/" when the path is empty).
  std::string RequestURI() const;
  std::string String() const;
};

/// Splits `raw` into its parts. Fails on control characters, a missing scheme before a
/// colon in the first segment and an unclosed address bracket.
MaybeError ParseURL(const std::string& raw, URL* out);

/// Form encoding of one text: letters, digits and "-_.~" kept, blank as "+", every other
/// byte as "%XX".
std::string QueryEscape(std::string_view text);

/// Reverses `QueryEscape`; false on a malformed "%" escape.
bool QueryUnescape(std::string_view text, std::string* out);

/// "name=value" pairs joined by "&", names in ascending byte order, the values of one
/// name in their order.
std::string EncodeValues(const Values& values);

/// The pairs of a query text; pairs that cannot be decoded, or that hold a ";", are left
/// out.
Values ParseQuery(std::string_view query);

}  // namespace tq::sdk::rest
