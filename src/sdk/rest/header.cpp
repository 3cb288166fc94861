/*
 * Stores header fields under one canonical spelling, which makes lookups independent of letter
 * case. Every method that takes a name passes it through CanonicalHeaderKey before touching the
 * map.
 */
#include "sdk/rest/header.h"

namespace tq::sdk::rest {
namespace {

bool IsTokenByte(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds upper case onto lower case, so one range test covers both.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  for (unsigned char c : name) {
    if (!IsTokenByte(c)) return std::string(name);
  }
  std::string out(name);
  // True at the start and after each dash: "x-request-ID" becomes "X-Request-Id".
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (!upper && c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    upper = c == '-';
  }
  return out;
}

void Header::Add(std::string_view name, std::string value) {
  fields_[CanonicalHeaderKey(name)].push_back(std::move(value));
}

void Header::Set(std::string_view name, std::string value) {
  fields_[CanonicalHeaderKey(name)] = {std::move(value)};
}

void Header::Del(std::string_view name) {
  fields_.erase(CanonicalHeaderKey(name));
}

std::string Header::Get(std::string_view name) const {
  const auto& values = Values(name);
  return values.empty() ? std::string() : values.front();
}

bool Header::Has(std::string_view name) const {
  return !Values(name).empty();
}

const std::vector<std::string>& Header::Values(std::string_view name) const {
  // Static, so the reference returned for an absent field stays valid. A reference to a present
  // field points into the map and ends when Del removes that field.
  static const std::vector<std::string> kNone;
  auto it = fields_.find(CanonicalHeaderKey(name));
  return it == fields_.end() ? kNone : it->second;
}

}  // namespace tq::sdk::rest
