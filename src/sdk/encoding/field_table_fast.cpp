#include "sdk/encoding/field_table_fast.h"

#include <simdjson.h>

#include <cstdint>
#include <limits>
#include <map>

#include "sdk/encoding/json_parse.h"
#include "sdk/encoding/simdjson_library.h"
#include "sdk/huge_pages.h"

namespace tq {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using TextList = std::vector<std::string>;
using TextListMap = std::map<std::string, TextList>;

bool DecodeObject(element value, const FieldTable& table, void* record);

bool TakeText(element value, std::string* out) {
  std::string_view text;
  if (value.get_string().get(text)) return value.type() == element_type::NULL_VALUE;
  out->assign(text);
  return true;
}

bool TakeBool(element value, bool* out) {
  if (value.type() == element_type::NULL_VALUE) return true;
  return !value.get_bool().get(*out);
}

// An integer in 32-bit range; an integral value written with a fraction part ("2.0") is taken.
bool TakeInt(element value, int* out) {
  constexpr auto kMin = std::numeric_limits<int>::min();
  constexpr auto kMax = std::numeric_limits<int>::max();
  switch (value.type()) {
    case element_type::NULL_VALUE:
      return true;
    case element_type::INT64: {
      std::int64_t n = value.get_int64().value_unsafe();
      if (n < kMin || n > kMax) return false;
      *out = static_cast<int>(n);
      return true;
    }
    case element_type::DOUBLE: {
      double d = value.get_double().value_unsafe();
      if (!(d >= kMin && d <= kMax) || static_cast<double>(static_cast<int>(d)) != d) return false;
      *out = static_cast<int>(d);
      return true;
    }
    default:  // an unsigned value beyond the signed range is beyond int's as well
      return false;
  }
}

bool TakeTextList(element value, TextList* out) {
  out->clear();
  if (value.type() == element_type::NULL_VALUE) return true;
  simdjson::dom::array items;
  if (value.get_array().get(items)) return false;
  for (element item : items) {
    std::string_view text;
    if (item.type() == element_type::NULL_VALUE) {
      out->emplace_back();
    } else if (!item.get_string().get(text)) {
      out->emplace_back(text);
    } else {
      return false;
    }
  }
  return true;
}

bool TakeTextListMap(element value, TextListMap* out) {
  if (value.type() == element_type::NULL_VALUE) return true;
  simdjson::dom::object members;
  if (value.get_object().get(members)) return false;
  out->clear();
  for (simdjson::dom::key_value_pair member : members) {
    if (!TakeTextList(member.value, &(*out)[std::string(member.key)])) return false;
  }
  return true;
}

// The number of items: simdjson's own count stops at 0xFFFFFF.
std::size_t Count(simdjson::dom::array items) {
  std::size_t n = items.size();
  if (n < 0xFFFFFF) return n;
  n = 0;
  for (element item : items) {
    static_cast<void>(item);
    ++n;
  }
  return n;
}

bool TakeRecordList(element value, const Field& field, void* list) {
  field.list_resize(list, 0);
  if (value.type() == element_type::NULL_VALUE) return true;
  simdjson::dom::array items;
  if (value.get_array().get(items)) return false;
  field.list_resize(list, Count(items));
  std::size_t i = 0;
  for (element item : items) {
    if (!DecodeObject(item, *field.table, field.list_item(list, i++))) return false;
  }
  return true;
}

bool TakeMember(element value, const Field& field, void* member) {
  switch (field.kind) {
    case FieldKind::kText:
      return TakeText(value, static_cast<std::string*>(member));
    case FieldKind::kBool:
      return TakeBool(value, static_cast<bool*>(member));
    case FieldKind::kInt:
      return TakeInt(value, static_cast<int*>(member));
    case FieldKind::kTextList:
      return TakeTextList(value, static_cast<TextList*>(member));
    case FieldKind::kTextListMap:
      return TakeTextListMap(value, static_cast<TextListMap*>(member));
    case FieldKind::kRecord:
      return DecodeObject(value, *field.table, member);
    case FieldKind::kRecordList:
      return TakeRecordList(value, field, member);
    case FieldKind::kInt64:
    case FieldKind::kUint64:
    case FieldKind::kEmbedded:
      break;
  }
  return false;
}

// The field `key` names in `table` or a record it embeds, with the member it is kept in.
const Field* FindField(const FieldTable& table, void* record, std::string_view key, void** member) {
  for (const Field& f : table.fields) {
    if (f.kind == FieldKind::kEmbedded) {
      if (const Field* found = FindField(*f.table, f.In(record), key, member)) return found;
    } else if (key == f.key) {
      *member = f.In(record);
      return &f;
    }
  }
  return nullptr;
}

// The ordinary decoder keeps the last of a key given twice but reads it where the first
// stood; rather than copy that, such an object is declined.
bool DecodeObject(element value, const FieldTable& table, void* record) {
  if (value.type() == element_type::NULL_VALUE) return true;
  simdjson::dom::object members;
  if (value.get_object().get(members)) return false;
  const std::size_t count = table.fields.size();
  if (count > 64) return false;
  std::uint64_t seen = 0;  // this table's own fields, by position
  constexpr int kMaxEmbedded = 64;
  const Field* seen_embedded[kMaxEmbedded];
  int embedded = 0;
  std::size_t next = 0;
  for (simdjson::dom::key_value_pair member : members) {
    // Answers mostly list the keys in the table's order, so the field after the last one
    // found is tried first.
    std::size_t at = count;
    if (next < count && table.fields[next].kind != FieldKind::kEmbedded &&
        member.key == table.fields[next].key) {
      at = next;
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        if (table.fields[i].kind != FieldKind::kEmbedded && member.key == table.fields[i].key) {
          at = i;
          break;
        }
      }
    }
    const Field* field = nullptr;
    void* place = nullptr;
    if (at < count) {
      if (seen & (std::uint64_t{1} << at)) return false;
      seen |= std::uint64_t{1} << at;
      next = at + 1;
      field = &table.fields[at];
      place = field->In(record);
    } else {
      for (const Field& f : table.fields) {
        if (f.kind != FieldKind::kEmbedded) continue;
        field = FindField(*f.table, f.In(record), member.key, &place);
        if (field != nullptr) break;
      }
      if (field == nullptr) continue;
      for (int i = 0; i < embedded; ++i) {
        if (seen_embedded[i] == field) return false;
      }
      if (embedded == kMaxEmbedded) return false;
      seen_embedded[embedded++] = field;
    }
    if (!TakeMember(member.value, *field, place)) return false;
  }
  return true;
}

// Parses `*text` into `*document`. simdjson reads a little past the end, so the string is
// given that much spare room (zeroed) unless it has it already. The parser, with its index of
// the text's structure (four bytes per byte of text), is gone before the records are built.
bool Parse(std::string* text, simdjson::dom::document* document) {
  if (!LoadSimdjson()) return false;
  std::size_t size = text->size();
  if (text->capacity() < size + simdjson::SIMDJSON_PADDING) {
    text->append(simdjson::SIMDJSON_PADDING, '\0');
    text->resize(size);
  }
  simdjson::dom::parser parser;
  // Below the ordinary decoder's depth limit, so a document it would refuse is declined.
  if (parser.allocate(size, kMaxJSONDepth - 1)) return false;
  // Bounds below what the parser allocated for `size` bytes of text.
  AdviseHugePages(parser.doc.tape.get(), size * sizeof(std::uint64_t));
  AdviseHugePages(parser.doc.string_buf.get(), size);
  AdviseHugePages(parser.implementation->structural_indexes.get(), size * sizeof(std::uint32_t));
  element root;
  if (parser.parse(text->data(), size, false).get(root)) return false;
  *document = std::move(parser.doc);
  return true;
}

}  // namespace

bool FastDecodeList(std::string* text, const FieldTable& table, void* list,
                    const RecordListAccess& access) {
  simdjson::dom::document document;
  if (!Parse(text, &document)) return false;
  element root = document.root();
  access.resize(list, 0);
  if (root.type() == element_type::NULL_VALUE) return true;
  simdjson::dom::array items;
  if (root.get_array().get(items)) return false;
  const std::size_t n = Count(items);
  AdviseHugePages(access.reserve(list, n), n * access.item_size);
  access.resize(list, n);
  std::size_t i = 0;
  for (element item : items) {
    if (!DecodeObject(item, table, access.item(list, i++))) return false;
  }
  return true;
}

}  // namespace tq
