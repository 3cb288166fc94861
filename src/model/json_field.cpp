#include "model/json_field.h"

#include <cmath>
#include <limits>
#include <map>

#include "sdk/encoding/json_parse.h"

namespace tq::model {

namespace {

thread_local int record_scopes = 0;
thread_local std::size_t records_made = 0;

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

// The readers of one value: null leaves `out` unchanged, a value of another kind gives false.

bool TakeString(const Json& value, std::string* out) {
  if (const std::string* text = value.get_ptr<const std::string*>()) {
    *out = *text;
    return true;
  }
  return value.is_null();
}

bool TakeString(const Json& value, std::string_view* out) {
  if (const std::string* text = value.get_ptr<const std::string*>()) {
    *out = *text;
    return true;
  }
  return value.is_null();
}

// An integer in 32-bit range; an integral value written with a fraction part ("2.0") is taken.
bool TakeInt(const Json& value, int* out) {
  constexpr auto kMin = std::numeric_limits<int>::min();
  constexpr auto kMax = std::numeric_limits<int>::max();
  switch (value.type()) {
    case Json::value_t::null:
      return true;
    case Json::value_t::number_integer: {
      auto n = value.get<std::int64_t>();
      // The range is checked before the cast, which would otherwise change the value silently:
      // 3000000000 is refused, not wrapped.
      if (n < kMin || n > kMax) return false;
      *out = static_cast<int>(n);
      return true;
    }
    case Json::value_t::number_unsigned: {
      auto n = value.get<std::uint64_t>();
      // The limit is widened to unsigned so that both sides compare as unsigned; 2147483647 passes
      // and 2147483648 does not.
      if (n > static_cast<std::uint64_t>(kMax)) return false;
      *out = static_cast<int>(n);
      return true;
    }
    case Json::value_t::number_float: {
      double d = value.get<double>();
      // The negated form also refuses NaN, for which both comparisons are false. The range test
      // has to come before the cast, since converting an out-of-range double to int is undefined.
      // 2.5 fails because trunc gives 2.
      if (!(d >= kMin && d <= kMax) || std::trunc(d) != d) return false;
      *out = static_cast<int>(d);
      return true;
    }
    default:
      return false;
  }
}

bool TakeBool(const Json& value, bool* out) {
  if (value.is_boolean()) {
    *out = value.get<bool>();
    return true;
  }
  return value.is_null();
}

// The field of `table`, or of a record it embeds, that `key` names, with the record that
// holds it; false for a key the record does not know.
bool FindField(const FieldTable& table, void* record, std::string_view key, const Field** field,
               const FieldTable** owner, void** member) {
  // The first matching row wins, in table order. The three outputs are set only on a match.
  for (const Field& f : table.fields) {
    if (f.kind == FieldKind::kEmbedded) {
      // The embedded record's own address is passed down, because its rows locate members relative
      // to it. The owner then becomes the inner table, so errors name the embedded record.
      if (FindField(*f.table, f.In(record), key, field, owner, member)) return true;
    } else if (key == f.key) {
      *field = &f;
      *owner = &table;
      *member = f.In(record);
      return true;
    }
  }
  return false;
}

MaybeError DecodeTextListMap(const Json& value, const std::string& name,
                             std::map<std::string, std::vector<std::string>>* out) {
  // Unlike the list decoders, null keeps the entries already in the map.
  if (value.is_null()) return std::nullopt;
  const auto* map = value.get_ptr<const Json::object_t*>();
  if (map == nullptr) return FieldTypeError(value, name, "map of list of string");
  out->clear();
  for (const auto& [key, list] : *map) {
    // Indexing creates the entry before its list is read, so a key whose list is null stays in the
    // map with an empty list.
    if (MaybeError err = DecodeStringList(list, name, &(*out)[key])) return err;
  }
  return std::nullopt;
}

MaybeError DecodeRecordList(const Json& value, const std::string& name, const Field& field,
                            void* list) {
  field.list_resize(list, 0);
  if (value.is_null()) return std::nullopt;
  if (!value.is_array()) {
    return FieldTypeError(value, name, std::string("list of ") + field.table->name);
  }
  if (MaybeError err = RecordCount::Add(value.size())) return err;
  field.list_resize(list, value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (MaybeError err = DecodeFields(value[i], *field.table, field.list_item(list, i))) {
      return err;
    }
  }
  return std::nullopt;
}

std::string FieldName(const FieldTable& owner, const Field& field) {
  return std::string(owner.name).append(".").append(field.key);
}

// The field's name ("Record.jsonKey") is only put together for an error or a list, which
// keeps a listing of many records quick to read.
MaybeError DecodeMember(const Json& value, const FieldTable& owner, const Field& field,
                        void* member) {
  switch (field.kind) {
    case FieldKind::kText:
      if (TakeString(value, static_cast<std::string*>(member))) return std::nullopt;
      return FieldTypeError(value, FieldName(owner, field), "string");
    case FieldKind::kTextView:
      if (TakeString(value, static_cast<std::string_view*>(member))) return std::nullopt;
      return FieldTypeError(value, FieldName(owner, field), "string");
    case FieldKind::kBool:
      if (TakeBool(value, static_cast<bool*>(member))) return std::nullopt;
      return FieldTypeError(value, FieldName(owner, field), "bool");
    case FieldKind::kInt:
      if (TakeInt(value, static_cast<int*>(member))) return std::nullopt;
      return FieldTypeError(value, FieldName(owner, field), "int");
    case FieldKind::kTextList:
      return DecodeStringList(value, FieldName(owner, field),
                              static_cast<std::vector<std::string>*>(member));
    case FieldKind::kTextListMap:
      return DecodeTextListMap(
          value, FieldName(owner, field),
          static_cast<std::map<std::string, std::vector<std::string>>*>(member));
    case FieldKind::kRecord:
      return DecodeFields(value, *field.table, member);
    case FieldKind::kRecordList:
      return DecodeRecordList(value, FieldName(owner, field), field, member);
    case FieldKind::kInt64:
    case FieldKind::kUint64:
    case FieldKind::kEmbedded:
      break;
  }
  return MakeError("json: no decoder for field " + FieldName(owner, field));
}

}  // namespace

RecordCount::RecordCount() {
  if (record_scopes++ == 0) records_made = 0;
}

RecordCount::~RecordCount() {
  --record_scopes;
}

MaybeError RecordCount::Add(std::size_t records) {
  records_made += records;
  if (records_made > kMaxJSONRecords) return TooManyRecords();
  return std::nullopt;
}

// For a workerCount of 3000000000 the text is "json: cannot unmarshal number 3000000000 into field
// Cluster.workerCount of type int".
Error FieldTypeError(const Json& value, std::string_view field, std::string_view type) {
  return MakeError("json: cannot unmarshal " + Kind(value) + " into field " + std::string(field) +
                   " of type " + std::string(type));
}

Error ValueTypeError(const Json& value, std::string_view type) {
  return MakeError("json: cannot unmarshal " + Kind(value) + " into value of type " +
                   std::string(type));
}

MaybeError DecodeInt(const Json& value, std::string_view field, int* out) {
  if (TakeInt(value, out)) return std::nullopt;
  return FieldTypeError(value, field, "int");
}

// An empty `field` means the list is the whole value, so errors then name no field. On an error
// `out` holds the elements read before it.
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
      // Null adds an empty string, so ["a", null] gives two elements.
      out->emplace_back();
    } else {
      return field.empty() ? ValueTypeError(item, "string") : FieldTypeError(item, field, "string");
    }
  }
  return std::nullopt;
}

Json EncodeStringList(const std::vector<std::string>& list) {
  // An empty list is written as null, which DecodeStringList reads back as an empty list.
  if (list.empty()) return nullptr;
  return Json(list);
}

MaybeError FromJSON(const Json& json, std::vector<std::string>* out) {
  return DecodeStringList(json, "", out);
}

Json ToJSON(const std::vector<std::string>& list) {
  return EncodeStringList(list);
}

MaybeError DecodeFields(const Json& json, const FieldTable& table, void* out) {
  RecordCount count;
  const auto* members = json.get_ptr<const Json::object_t*>();
  if (members == nullptr) {
    if (json.is_null()) return std::nullopt;
    return ValueTypeError(json, table.name);
  }
  for (const auto& [key, value] : *members) {
    const Field* field = nullptr;
    const FieldTable* owner = nullptr;
    void* member = nullptr;
    if (!FindField(table, out, key, &field, &owner, &member)) continue;
    if (MaybeError err = DecodeMember(value, *owner, *field, member)) return err;
  }
  return std::nullopt;
}

}  // namespace tq::model
