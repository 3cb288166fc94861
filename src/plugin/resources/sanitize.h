// Masking of credentials in the request and response dumps written to the trace.
#pragma once

#include <string>
#include <string_view>

namespace tq::plugin::resources {

/// The text shown in place of a credential.
inline constexpr char PrivateDataPlaceholder[] = "[PRIVATE DATA HIDDEN]";

/// `dump` with the value of every "Authorization", "X-Auth-Refresh-Token" and
/// "X-Auth-Fundara-APIKey" line replaced by "[PRIVATE DATA HIDDEN]". A line is masked when
/// it begins with the name (as written, or in the canonical form a dump uses, such as
/// "X-Auth-Fundara-Apikey"), a colon and a blank; the match is case-sensitive and per
/// line.
std::string Sanitize(std::string_view dump);

}  // namespace tq::plugin::resources
