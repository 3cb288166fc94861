/*
 * Turns a record, reached through an untyped pointer and described by a field table, into JSON in
 * two ways: EncodeFields builds a Json object, while AppendFieldsJSON appends the finished text
 * straight to a string. Both walk the table in order, leave out empty kOmit fields by the same
 * IsEmpty test, and splice an embedded record's members into the object around it. Apart from that
 * test the two paths share no code, so a change to how a kind is written must be made in both, or
 * their results drift apart.
 */
#include "sdk/encoding/field_table_json.h"

namespace tq {
namespace {

using TextList = std::vector<std::string>;
using TextListMap = std::map<std::string, TextList>;

// The kind alone decides the cast, so the table must give each member's real type. Records never
// count as empty, so a kOmit record field is still written, as {} if nothing in it is.
bool IsEmpty(const Field& field, const void* member) {
  switch (field.kind) {
    case FieldKind::kText:
      return static_cast<const std::string*>(member)->empty();
    case FieldKind::kBool:
      return !*static_cast<const bool*>(member);
    case FieldKind::kInt:
      return *static_cast<const int*>(member) == 0;
    case FieldKind::kInt64:
      return *static_cast<const std::int64_t*>(member) == 0;
    case FieldKind::kUint64:
      return *static_cast<const std::uint64_t*>(member) == 0;
    case FieldKind::kTextList:
      return static_cast<const TextList*>(member)->empty();
    case FieldKind::kTextListMap:
      return static_cast<const TextListMap*>(member)->empty();
    case FieldKind::kRecordList:
      return field.list_size(member) == 0;
    case FieldKind::kRecord:
    case FieldKind::kEmbedded:
      break;
  }
  return false;
}

// A list without entries is null unless the field asks for [], as a nil list is written.
Json EmptyList(const Field& field) {
  // A kOmit list field is dropped before this point, but an empty list inside a map comes here and
  // turns null under kOmit too.
  return field.empty == Empty::kArray ? Json::array() : Json(nullptr);
}

Json EncodeTextList(const Field& field, const TextList& list) {
  if (list.empty()) return EmptyList(field);
  return Json(list);
}

void AppendFields(const FieldTable& table, const void* record, Json* out);

Json EncodeMember(const Field& field, const void* member) {
  switch (field.kind) {
    case FieldKind::kText:
      return *static_cast<const std::string*>(member);
    case FieldKind::kBool:
      return *static_cast<const bool*>(member);
    case FieldKind::kInt:
      return *static_cast<const int*>(member);
    case FieldKind::kInt64:
      return *static_cast<const std::int64_t*>(member);
    case FieldKind::kUint64:
      return *static_cast<const std::uint64_t*>(member);
    case FieldKind::kTextList:
      return EncodeTextList(field, *static_cast<const TextList*>(member));
    case FieldKind::kTextListMap: {
      const auto& map = *static_cast<const TextListMap*>(member);
      // An empty map is null whatever field.empty asks for; only lists look at kArray.
      if (map.empty()) return nullptr;
      Json j = Json::object();
      for (const auto& [name, list] : map) j[name] = EncodeTextList(field, list);
      return j;
    }
    case FieldKind::kRecord:
      return EncodeFields(*field.table, member);
    case FieldKind::kRecordList: {
      std::size_t size = field.list_size(member);
      if (size == 0) return EmptyList(field);
      Json j = Json::array();
      // list_item gets a non-const pointer, so const is cast away; the items are only read here.
      void* list = const_cast<void*>(member);
      for (std::size_t i = 0; i < size; ++i) {
        j.push_back(EncodeFields(*field.table, field.list_item(list, i)));
      }
      return j;
    }
    case FieldKind::kEmbedded:
      break;
  }
  return nullptr;
}

// Embedded members go into the same `out`, so no nested object appears. Keys must differ across a
// table and its embedded tables: a repeated key here replaces the earlier value, while
// AppendMembersJSON writes the member twice. Json gets the key as a bare char pointer, so it must
// end in a zero byte.
void AppendFields(const FieldTable& table, const void* record, Json* out) {
  for (const Field& field : table.fields) {
    const void* member = field.In(record);
    if (field.kind == FieldKind::kEmbedded) {
      AppendFields(*field.table, member, out);
    } else if (field.empty != Empty::kOmit || !IsEmpty(field, member)) {
      (*out)[field.key.data()] = EncodeMember(field, member);
    }
  }
}

// The direct writer, which lays the text out as EncodeJSON does.

void Newline(std::string& out, std::string_view indent, int depth) {
  if (indent.empty()) return;
  out += '\n';
  for (int i = 0; i < depth; ++i) out += indent;
}

void AppendEmptyList(std::string& out, const Field& field) {
  out += field.empty == Empty::kArray ? "[]" : "null";
}

// `depth` is the level of the line holding "[": with a two-space indent and depth 1, items start
// after four spaces and "]" after two.
void AppendTextList(std::string& out, const Field& field, const TextList& list,
                    std::string_view indent, int depth) {
  if (list.empty()) return AppendEmptyList(out, field);
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    Newline(out, indent, depth + 1);
    AppendJSONString(out, list[i]);
  }
  Newline(out, indent, depth);
  out += ']';
}

// Writes the value alone, its key being already in `out`. Each case must give the text that
// EncodeJSON would write for EncodeMember's result, null for an empty map included.
void AppendMemberJSON(std::string& out, const Field& field, const void* member,
                      std::string_view indent, int depth) {
  switch (field.kind) {
    case FieldKind::kText:
      AppendJSONString(out, *static_cast<const std::string*>(member));
      break;
    case FieldKind::kBool:
      out += *static_cast<const bool*>(member) ? "true" : "false";
      break;
    case FieldKind::kInt:
      out += std::to_string(*static_cast<const int*>(member));
      break;
    case FieldKind::kInt64:
      out += std::to_string(*static_cast<const std::int64_t*>(member));
      break;
    case FieldKind::kUint64:
      out += std::to_string(*static_cast<const std::uint64_t*>(member));
      break;
    case FieldKind::kTextList:
      AppendTextList(out, field, *static_cast<const TextList*>(member), indent, depth);
      break;
    case FieldKind::kTextListMap: {
      const auto& map = *static_cast<const TextListMap*>(member);
      if (map.empty()) {
        out += "null";
        break;
      }
      out += '{';
      bool first = true;
      for (const auto& [name, list] : map) {
        if (!first) out += ',';
        first = false;
        Newline(out, indent, depth + 1);
        AppendJSONString(out, name);
        out += indent.empty() ? ":" : ": ";
        // The list opens on its name's line, one level inside the map: for a map at depth 1, names
        // stand at 2 and list items at 3.
        AppendTextList(out, field, list, indent, depth + 1);
      }
      Newline(out, indent, depth);
      out += '}';
      break;
    }
    case FieldKind::kRecord:
      AppendFieldsJSON(out, *field.table, member, indent, depth);
      break;
    case FieldKind::kRecordList: {
      std::size_t size = field.list_size(member);
      if (size == 0) return AppendEmptyList(out, field);
      void* list = const_cast<void*>(member);
      out += '[';
      for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) out += ',';
        Newline(out, indent, depth + 1);
        AppendFieldsJSON(out, *field.table, field.list_item(list, i), indent, depth + 1);
      }
      Newline(out, indent, depth);
      out += ']';
      break;
    }
    case FieldKind::kEmbedded:
      out += "null";
      break;
  }
}

// The members of `record` after "{"; `first` tells whether one has been written yet.
// `lead` is what goes before the first member's key: its line break and indentation.
void AppendMembersJSON(std::string& out, const FieldTable& table, const void* record,
                       std::string_view indent, int depth, std::string_view lead, bool* first) {
  std::string_view colon = indent.empty() ? ":" : ": ";
  for (const Field& field : table.fields) {
    const void* member = field.In(record);
    if (field.kind == FieldKind::kEmbedded) {
      // Sharing `first` and `lead` keeps the commas right across the splice: if the embedded
      // record writes nothing, `first` stays true and the next member gets no comma.
      AppendMembersJSON(out, *field.table, member, indent, depth, lead, first);
      continue;
    }
    if (field.empty == Empty::kOmit && IsEmpty(field, member)) continue;
    // `lead` is preceded by the comma in the same buffer, so it is one append either way.
    out.append(*first ? lead.substr(1) : lead);
    *first = false;
    AppendJSONString(out, field.key);
    out.append(colon);
    AppendMemberJSON(out, field, member, indent, depth + 1);
  }
}

}  // namespace

void AppendFieldsJSON(std::string& out, const FieldTable& table, const void* record,
                      std::string_view indent, int depth) {
  out += '{';
  bool first = true;
  // Built once for all members: with depth 1 and a two-space indent it is a comma, a line break
  // and four spaces; the first member skips the comma.
  std::string lead = ",";
  if (!indent.empty()) {
    lead += '\n';
    for (int i = 0; i <= depth; ++i) lead.append(indent);
  }
  AppendMembersJSON(out, table, record, indent, depth, lead, &first);
  // With every member left out the braces close up as {}, with no line break between them, as
  // EncodeObject does for an empty object.
  if (first) {
    out += '}';
    return;
  }
  Newline(out, indent, depth);
  out += '}';
}

Json EncodeFields(const FieldTable& table, const void* record) {
  Json j = Json::object();
  AppendFields(table, record, &j);
  return j;
}

}  // namespace tq
