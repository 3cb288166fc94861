// Shared pieces of the API records' JSON encoding and decoding: the decoder that walks a
// record's field table, field readers with type checks, list readers and writers, the
// decoding error texts, and the encoding of a plain list of texts (data centres, ALB types).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/field_table_json.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::model {

/// The error for a JSON value of the wrong kind in a record field, e.g. "json: cannot
/// unmarshal string into field Cluster.workerCount of type int". `field` is
/// "Record.jsonKey".
Error FieldTypeError(const Json& value, std::string_view field, std::string_view type);

/// The error for a whole value of the wrong kind, e.g. "json: cannot unmarshal array into
/// value of type Cluster".
Error ValueTypeError(const Json& value, std::string_view type);

/// Reads an integer field (32-bit range); null leaves `out` unchanged. A number with a
/// fraction or out of range is an error; an integral value written with a fraction part
/// ("2.0") is taken.
MaybeError DecodeInt(const Json& value, std::string_view field, int* out);

/// Reads a list-of-text field; null gives an empty list.
MaybeError DecodeStringList(const Json& value, std::string_view field,
                            std::vector<std::string>* out);

/// A list of texts as JSON: null when empty, as a nil list is written.
Json EncodeStringList(const std::vector<std::string>& list);

/// Reads a list of texts (such as the data centre names); null gives an empty list.
MaybeError FromJSON(const Json& json, std::vector<std::string>* out);

/// A list of texts, null when empty.
Json ToJSON(const std::vector<std::string>& list);

/// Decodes `json` into the record at `out`, of the type `table` describes, member by member
/// in the order they come: unknown keys are ignored, null leaves a member as it is (a list
/// becomes empty), and a value of the wrong kind is an error naming "Record.jsonKey". A null
/// `json` leaves the record as it is; any other value that is not an object is an error.
MaybeError DecodeFields(const Json& json, const FieldTable& table, void* out);

/// Counts the records that the lists of one document make while it is decoded, nested lists
/// included: the outermost scope of a thread starts the count, and `Add` fails with
/// `TooManyRecords` once it passes `kMaxJSONRecords`, before the records are made.
class RecordCount {
 public:
  RecordCount();
  ~RecordCount();
  RecordCount(const RecordCount&) = delete;
  RecordCount& operator=(const RecordCount&) = delete;
  static MaybeError Add(std::size_t records);
};

/// Reads a list of records that is a whole value with the record's own `FromJSON`; null
/// gives an empty list. `type` is the list's type in the error for a value that is no list.
template <typename Record>
MaybeError DecodeList(const Json& value, std::string_view type, std::vector<Record>* out) {
  out->clear();
  if (value.is_null()) return std::nullopt;
  if (!value.is_array()) return ValueTypeError(value, type);
  RecordCount count;
  if (MaybeError err = RecordCount::Add(value.size())) return err;
  out->reserve(value.size());
  for (const Json& item : value) {
    out->emplace_back();
    if (MaybeError err = FromJSON(item, &out->back())) return err;
  }
  return std::nullopt;
}

/// A list of records as JSON with the record's own `ToJSON`: null when empty.
template <typename Record>
Json EncodeList(const std::vector<Record>& list) {
  if (list.empty()) return nullptr;
  Json out = Json::array();
  for (const Record& record : list) out.push_back(ToJSON(record));
  return out;
}

/// What `EncodeJSON` writes for `EncodeList(list)` of records `table` describes, with
/// `indent` per level, written straight from the records.
template <typename Record>
std::string EncodeListText(const std::vector<Record>& list, const FieldTable& table,
                           std::string_view indent) {
  std::string out;
  WriteListJSON(table, list.data(), list.size(), sizeof(Record), indent,
                [&out](std::string_view part) { out.append(part); });
  return out;
}

}  // namespace tq::model
