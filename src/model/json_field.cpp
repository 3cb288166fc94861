#include "model/json_field.h"

#include <cmath>
#include <limits>

namespace tq::model {

namespace {

// How the error texts name a JSON value; numbers carry their value because "number" alone
// does not say why an integer field refused it.
std::string Kind(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return "string";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::array:
      return "array";
    case Json::value_t::object:
      return "object";
    case Json::value_t::number_integer:
      return "number " + std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return "number " + std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return "number " + FormatJSONNumber(value.get<double>());
    default:
      return "null";
  }
}

}  // namespace

Error FieldTypeError(const Json& value, std::string_view field, std::string_view type) {
  return MakeError("json: cannot unmarshal " + Kind(value) + " into field " + std::string(field) +
                   " of type " + std::string(type));
}

Error ValueTypeError(const Json& value, std::string_view type) {
  return MakeError("json: cannot unmarshal " + Kind(value) + " into value of type " +
                   std::string(type));
}

MaybeError DecodeString(const Json& value, std::string_view field, std::string* out) {
  if (const std::string* text = value.get_ptr<const std::string*>()) {
    *out = *text;
    return std::nullopt;
  }
  if (value.is_null()) return std::nullopt;
  return FieldTypeError(value, field, "string");
}

MaybeError DecodeInt(const Json& value, std::string_view field, int* out) {
  constexpr auto kMin = std::numeric_limits<int>::min();
  constexpr auto kMax = std::numeric_limits<int>::max();
  switch (value.type()) {
    case Json::value_t::null:
      return std::nullopt;
    case Json::value_t::number_integer: {
      auto n = value.get<std::int64_t>();
      if (n < kMin || n > kMax) break;
      *out = static_cast<int>(n);
      return std::nullopt;
    }
    case Json::value_t::number_unsigned: {
      auto n = value.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(kMax)) break;
      *out = static_cast<int>(n);
      return std::nullopt;
    }
    case Json::value_t::number_float: {
      double d = value.get<double>();
      if (!(d >= kMin && d <= kMax) || std::trunc(d) != d) break;
      *out = static_cast<int>(d);
      return std::nullopt;
    }
    default:
      break;
  }
  return FieldTypeError(value, field, "int");
}

MaybeError DecodeBool(const Json& value, std::string_view field, bool* out) {
  if (value.is_boolean()) {
    *out = value.get<bool>();
    return std::nullopt;
  }
  if (value.is_null()) return std::nullopt;
  return FieldTypeError(value, field, "bool");
}

MaybeError DecodeStringList(const Json& value, std::string_view field,
                            std::vector<std::string>* out) {
  out->clear();
  if (value.is_null()) return std::nullopt;
  if (!value.is_array()) {
    return field.empty() ? ValueTypeError(value, "list of string")
                         : FieldTypeError(value, field, "list of string");
  }
  out->reserve(value.size());
  for (const Json& item : value) {
    if (const std::string* text = item.get_ptr<const std::string*>()) {
      out->push_back(*text);
    } else if (item.is_null()) {
      out->emplace_back();
    } else {
      return field.empty() ? ValueTypeError(item, "string") : FieldTypeError(item, field, "string");
    }
  }
  return std::nullopt;
}

Json EncodeStringList(const std::vector<std::string>& list) {
  if (list.empty()) return nullptr;
  return Json(list);
}

MaybeError FromJSON(const Json& json, std::vector<std::string>* out) {
  return DecodeStringList(json, "", out);
}

Json ToJSON(const std::vector<std::string>& list) {
  return EncodeStringList(list);
}

MaybeError RecordMembers(const Json& json, std::string_view record,
                         const Json::object_t** members) {
  static const Json::object_t kNoMembers;
  *members = json.get_ptr<const Json::object_t*>();
  if (*members != nullptr) return std::nullopt;
  if (!json.is_null()) return ValueTypeError(json, record);
  *members = &kNoMembers;
  return std::nullopt;
}

}  // namespace tq::model
