#pragma once

#include <cstdint>
#include <string>

#include "sdk/encoding/field_table.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::sdk::configuration {

// Readers of one member of a JSON object into a record field. A missing or null member
// leaves the field as it is; a member of another type is an error naming the key.

/// Reads a text member.
MaybeError ReadField(const Json& object, const char* key, std::string* out);
/// Reads a boolean member.
MaybeError ReadField(const Json& object, const char* key, bool* out);
/// Reads a whole-number member that fits an `int`.
MaybeError ReadField(const Json& object, const char* key, int* out);
/// Reads a whole-number member that fits a 64-bit integer.
MaybeError ReadField(const Json& object, const char* key, std::int64_t* out);
/// Reads a non-negative whole-number member.
MaybeError ReadField(const Json& object, const char* key, std::uint64_t* out);

/// Reads the members of `object` that `table` names into the record at `out`, in table
/// order, stopping at the first error: a missing or null member leaves its field as it is,
/// a record member must be an object and a list of records an array of objects, whose
/// entries replace the list. A value that is not an object reads as one without members.
MaybeError ReadFields(const Json& object, const FieldTable& table, void* out);

/// An error unless `value` is a JSON object; `what` names it in the message.
MaybeError ExpectObject(const Json& value, const std::string& what);

/// The name of a JSON value's kind for messages ("string", "number", "object", ...).
std::string JSONKindName(const Json& value);

}  // namespace tq::sdk::configuration
