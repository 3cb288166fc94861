#include "sdk/i18n/i18n.h"

namespace tq::sdk::i18n {

// Stand-in until the catalogues are loaded: every identifier is its own text.
std::string T(const std::string& id, const Values&) { return id; }

std::string T(const std::string& id, long long, const Values&) { return id; }

}  // namespace tq::sdk::i18n
