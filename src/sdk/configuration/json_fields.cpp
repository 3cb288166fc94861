#include "sdk/configuration/json_fields.h"

#include <limits>

namespace tq::sdk::configuration {
namespace {

Error TypeError(const char* key, const Json& value, const char* expected) {
  return MakeError(std::string("cannot decode \"") + key + "\": expected " + expected + ", got " +
                   JSONKindName(value));
}

// Folds "missing" and "null" into nullptr, which the readers take as "leave the field alone". The
// pointer refers into `object`, so it must not outlive it.
const Json* Member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

std::string JSONKindName(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "boolean";
  // Integers and fractions share this name: 2.5 given for an integer is reported as "expected
  // whole number, got number".
  if (value.is_number()) return "number";
  if (value.is_string()) return "string";
  if (value.is_array()) return "array";
  return "object";
}

// Null is refused here, unlike in the field readers, so a null entry in a list of records is an
// error.
MaybeError ExpectObject(const Json& value, const std::string& what) {
  if (value.is_object()) return std::nullopt;
  return MakeError("cannot decode " + what + ": expected object, got " + JSONKindName(value));
}

MaybeError ReadField(const Json& object, const char* key, std::string* out) {
  const Json* v = Member(object, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) return TypeError(key, *v, "string");
  *out = v->get<std::string>();
  return std::nullopt;
}

MaybeError ReadField(const Json& object, const char* key, bool* out) {
  const Json* v = Member(object, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_boolean()) return TypeError(key, *v, "boolean");
  *out = v->get<bool>();
  return std::nullopt;
}

MaybeError ReadField(const Json& object, const char* key, std::int64_t* out) {
  const Json* v = Member(object, key);
  if (v == nullptr) return std::nullopt;
  // Unsigned values also count as integers, so they are kept for the range check below. Without
  // that, 9223372036854775808 would be converted to a negative number instead of being refused.
  if (v->is_number_integer() && !v->is_number_unsigned()) {
    *out = v->get<std::int64_t>();
    return std::nullopt;
  }
  if (v->is_number_unsigned() &&
      v->get<std::uint64_t>() <=
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    *out = static_cast<std::int64_t>(v->get<std::uint64_t>());
    return std::nullopt;
  }
  return TypeError(key, *v, "whole number");
}

MaybeError ReadField(const Json& object, const char* key, int* out) {
  // Starting from the current value means a missing member passes the range check and is written
  // back unchanged.
  std::int64_t wide = *out;
  if (auto err = ReadField(object, key, &wide)) return err;
  // An `int` always fits, so an out-of-range value such as 2147483648 came from the object and
  // at() finds the key.
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
    return TypeError(key, object.at(key), "whole number in range");
  *out = static_cast<int>(wide);
  return std::nullopt;
}

MaybeError ReadField(const Json& object, const char* key, std::uint64_t* out) {
  const Json* v = Member(object, key);
  if (v == nullptr) return std::nullopt;
  if (v->is_number_unsigned()) {
    *out = v->get<std::uint64_t>();
    return std::nullopt;
  }
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) {
    *out = static_cast<std::uint64_t>(v->get<std::int64_t>());
    return std::nullopt;
  }
  return TypeError(key, *v, "non-negative whole number");
}

namespace {

MaybeError ReadRecordList(const Json& object, const Field& field, void* list) {
  const char* key = field.key.data();  // keys are literals
  const Json* v = Member(object, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_array()) return TypeError(key, *v, "array");
  // Emptied only once the value is known to be an array. Old entries must go, since members absent
  // from the JSON would otherwise keep their former values.
  field.list_resize(list, 0);
  for (const Json& entry : *v) {
    if (auto err = ExpectObject(entry, std::string("an entry of \"") + key + "\"")) return err;
    std::size_t n = field.list_size(list);
    field.list_resize(list, n + 1);
    // The item's address is taken after the resize, which may move the vector's storage.
    if (auto err = ReadFields(entry, *field.table, field.list_item(list, n))) return err;
  }
  return std::nullopt;
}

MaybeError ReadMember(const Json& object, const Field& field, void* member) {
  const char* key = field.key.data();  // keys are literals
  switch (field.kind) {
    case FieldKind::kText:
      return ReadField(object, key, static_cast<std::string*>(member));
    case FieldKind::kBool:
      return ReadField(object, key, static_cast<bool*>(member));
    case FieldKind::kInt:
      return ReadField(object, key, static_cast<int*>(member));
    case FieldKind::kInt64:
      return ReadField(object, key, static_cast<std::int64_t*>(member));
    case FieldKind::kUint64:
      return ReadField(object, key, static_cast<std::uint64_t*>(member));
    case FieldKind::kRecord: {
      const Json* v = Member(object, key);
      if (v == nullptr) return std::nullopt;
      if (auto err = ExpectObject(*v, std::string("\"") + key + "\"")) return err;
      return ReadFields(*v, *field.table, member);
    }
    case FieldKind::kRecordList:
      return ReadRecordList(object, field, member);
    case FieldKind::kEmbedded:
      return ReadFields(object, *field.table, member);
    case FieldKind::kTextView:
    case FieldKind::kTextList:
    case FieldKind::kTextListMap:
      break;
  }
  return MakeError(std::string("cannot decode \"") + key + "\": no reader for its kind");
}

}  // namespace

// `out` is untyped, so it must point to the record type that `table` describes.
MaybeError ReadFields(const Json& object, const FieldTable& table, void* out) {
  for (const Field& field : table.fields) {
    if (auto err = ReadMember(object, field, field.In(out))) return err;
  }
  return std::nullopt;
}

}  // namespace tq::sdk::configuration
