#include "sdk/encoding/field_table_json.h"

#include <charconv>
#include <cstring>

namespace tq {
namespace {

using TextList = std::vector<std::string>;
using TextListMap = std::map<std::string, TextList>;

// The text of a member of one of the text kinds.
std::string_view TextOf(const Field& field, const void* member) {
  if (field.kind == FieldKind::kTextView) return *static_cast<const std::string_view*>(member);
  return *static_cast<const std::string*>(member);
}

bool IsEmpty(const Field& field, const void* member) {
  switch (field.kind) {
    case FieldKind::kText:
    case FieldKind::kTextView:
      return TextOf(field, member).empty();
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
    case FieldKind::kTextView:
      return std::string(TextOf(field, member));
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

void AppendMemberJSON(std::string& out, const Field& field, const void* member,
                      std::string_view indent, int depth) {
  switch (field.kind) {
    case FieldKind::kText:
    case FieldKind::kTextView:
      AppendJSONString(out, TextOf(field, member));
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
      AppendMembersJSON(out, *field.table, member, indent, depth, lead, first);
      continue;
    }
    if (field.empty == Empty::kOmit && IsEmpty(field, member)) continue;
    // `lead` is preceded by the comma in the same buffer, so it is one append either way.
    out.append(*first ? lead.substr(1) : lead);
    *first = false;
    if (field.plain_key) {
      out += '"';
      out.append(field.key);
      out += '"';
    } else {
      AppendJSONString(out, field.key);
    }
    out.append(colon);
    AppendMemberJSON(out, field, member, indent, depth + 1);
  }
}

// The most a member of a flat record takes after its key, or 0 when the member is not
// one that the quick writer below writes: texts, flags, numbers and empty lists. A text
// that is not `plain` takes at most six bytes for each of its own ("\\u0001").
std::size_t FlatValueBound(const Field& field, const void* member, bool* plain) {
  switch (field.kind) {
    case FieldKind::kText:
    case FieldKind::kTextView: {
      const std::string_view text = TextOf(field, member);
      *plain = IsPlainJSONText(text);
      return (*plain ? 1 : 6) * text.size() + 2;
    }
    case FieldKind::kBool:
    case FieldKind::kInt:
    case FieldKind::kInt64:
    case FieldKind::kUint64:
      return 24;
    case FieldKind::kTextList:
    case FieldKind::kTextListMap:
    case FieldKind::kRecordList:
      return IsEmpty(field, member) ? 4 : 0;
    case FieldKind::kRecord:
    case FieldKind::kEmbedded:
      break;
  }
  return 0;
}

char* PutText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// A text as JSON: copied between quotes when it is plain, else escaped aside.
char* PutJSONString(char* at, std::string_view text, bool plain) {
  if (plain) {
    *at++ = '"';
    at = PutText(at, text);
    *at++ = '"';
    return at;
  }
  std::string escaped;
  AppendJSONString(escaped, text);
  return PutText(at, escaped);
}

template <typename Number>
char* PutNumber(char* at, const void* member) {
  return std::to_chars(at, at + 24, *static_cast<const Number*>(member)).ptr;
}

// AppendMembersJSON for a record whose members are all of the kinds FlatValueBound takes,
// written into room made once for the whole record; false, with nothing written, for any
// other record.
bool AppendFlatMembersJSON(std::string& out, const FieldTable& table, const void* record,
                           std::string_view indent, std::string_view lead, bool* first) {
  std::string_view colon = indent.empty() ? ":" : ": ";
  constexpr std::size_t kMostFields = 64;
  bool plain[kMostFields] = {};  // for each text: whether it needs no escapes
  if (table.fields.size() > kMostFields) return false;
  std::size_t room = 0;
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    const Field& field = table.fields[i];
    if (field.kind == FieldKind::kEmbedded) return false;
    const std::size_t value = FlatValueBound(field, field.In(record), &plain[i]);
    if (value == 0) return false;
    room += lead.size() + (field.plain_key ? 1 : 6) * field.key.size() + 2 + colon.size() + value;
  }
  const std::size_t start = out.size();
  out.resize(start + room);
  char* at = out.data() + start;
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    const Field& field = table.fields[i];
    const void* member = field.In(record);
    if (field.empty == Empty::kOmit && IsEmpty(field, member)) continue;
    at = PutText(at, *first ? lead.substr(1) : lead);
    *first = false;
    at = PutJSONString(at, field.key, field.plain_key);
    at = PutText(at, colon);
    switch (field.kind) {
      case FieldKind::kText:
      case FieldKind::kTextView:
        at = PutJSONString(at, TextOf(field, member), plain[i]);
        break;
      case FieldKind::kBool:
        at = PutText(at, *static_cast<const bool*>(member) ? "true" : "false");
        break;
      case FieldKind::kInt:
        at = PutNumber<int>(at, member);
        break;
      case FieldKind::kInt64:
        at = PutNumber<std::int64_t>(at, member);
        break;
      case FieldKind::kUint64:
        at = PutNumber<std::uint64_t>(at, member);
        break;
      default:
        at = PutText(at, field.empty == Empty::kArray ? "[]" : "null");
        break;
    }
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
  return true;
}

}  // namespace

void AppendFieldsJSON(std::string& out, const FieldTable& table, const void* record,
                      std::string_view indent, int depth) {
  out += '{';
  bool first = true;
  std::string lead = ",";
  if (!indent.empty()) {
    lead += '\n';
    for (int i = 0; i <= depth; ++i) lead.append(indent);
  }
  if (!AppendFlatMembersJSON(out, table, record, indent, lead, &first)) {
    AppendMembersJSON(out, table, record, indent, depth, lead, &first);
  }
  if (first) {
    out += '}';
    return;
  }
  Newline(out, indent, depth);
  out += '}';
}

void WriteListJSON(const FieldTable& table, const void* records, std::size_t count,
                   std::size_t size, std::string_view indent,
                   const std::function<void(std::string_view)>& sink) {
  if (count == 0) return sink("null");
  // Parts of some tens of kilobytes: a listing's text is never held whole.
  constexpr std::size_t kPart = 1 << 16;
  std::string out;
  out.reserve(kPart + kPart / 4);
  out += '[';
  const auto* record = static_cast<const char*>(records);
  for (std::size_t i = 0; i < count; ++i, record += size) {
    if (i > 0) out += ',';
    if (!indent.empty()) out.append("\n").append(indent);
    AppendFieldsJSON(out, table, record, indent, 1);
    if (out.size() >= kPart) {
      sink(out);
      out.clear();
    }
  }
  if (!indent.empty()) out += '\n';
  out += ']';
  sink(out);
}

Json EncodeFields(const FieldTable& table, const void* record) {
  Json j = Json::object();
  AppendFields(table, record, &j);
  return j;
}

}  // namespace tq
