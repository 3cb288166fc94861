// The JSON encoding of a record through its field table.
#pragma once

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

}  // namespace tq
