// The JSON encoding of a record through its field table.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"

namespace tq {

/// The record at `record`, of the type `table` describes, as a JSON object: its members in
/// table order, an embedded record's members in its place.
Json EncodeFields(const FieldTable& table, const void* record);

/// Appends the text `EncodeJSON` writes for `EncodeFields(table, record)` with `indent` per
/// level (empty: compact), as if nested `depth` levels deep, without building the document.
void AppendFieldsJSON(std::string& out, const FieldTable& table, const void* record,
                      std::string_view indent, int depth = 0);

/// What `EncodeJSON` writes for a list of `count` records of `size` bytes each from
/// `records`, of the type `table` describes, with `indent` per level ("null" for none),
/// given to `sink` in parts as it is written.
void WriteListJSON(const FieldTable& table, const void* records, std::size_t count,
                   std::size_t size, std::string_view indent,
                   const std::function<void(std::string_view)>& sink);

}  // namespace tq
