#include "sdk/i18n/i18n.h"

namespace tq::sdk::i18n {

// Stand-in until the catalogues are loaded: every identifier is its own text, with its
// placeholders filled.
std::string T(const std::string& id, const Values& values) {
  std::string out;
  size_t i = 0;
  while (i < id.size()) {
    size_t open = id.find("{{.", i);
    size_t close = open == std::string::npos ? open : id.find("}}", open);
    if (close == std::string::npos) break;
    out.append(id, i, open - i);
    auto it = values.find(id.substr(open + 3, close - open - 3));
    out += it == values.end() ? "<no value>" : it->second;
    i = close + 2;
  }
  out.append(id, i);
  return out;
}

std::string T(const std::string& id, long long count, const Values& values) {
  Values v = values;
  v["Count"] = std::to_string(count);
  return T(id, v);
}

}  // namespace tq::sdk::i18n
