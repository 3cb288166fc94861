#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tq::sdk::rest {

/// The canonical form of a header name: each dash-separated word capitalised
/// ("content-type" gives "Content-Type"). A name with a blank or another byte that may not
/// appear in a header name is returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

/// HTTP header fields: canonical name → values in the order they were added.
class Header {
 public:
  /// Appends a value to the field.
  void Add(std::string_view name, std::string value);
  /// Replaces all values of the field with one value.
  void Set(std::string_view name, std::string value);
  /// Removes the field.
  void Del(std::string_view name);
  /// The first value of the field, or "" when it has none.
  std::string Get(std::string_view name) const;
  /// True when the field has at least one value.
  bool Has(std::string_view name) const;
  /// All values of the field (empty when absent).
  const std::vector<std::string>& Values(std::string_view name) const;
  /// The fields in name order.
  const std::map<std::string, std::vector<std::string>>& Fields() const { return fields_; }
  bool Empty() const { return fields_.empty(); }

 private:
  std::map<std::string, std::vector<std::string>> fields_;
};

}  // namespace tq::sdk::rest
