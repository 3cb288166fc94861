#include "sdk/encoding/field_table_json.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <charconv>
#include <cstring>
#include <memory>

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
// takes at most six bytes for each of its own ("\\u0001").
std::size_t FlatValueBound(const Field& field, const void* member) {
  switch (field.kind) {
    case FieldKind::kText:
    case FieldKind::kTextView:
      return 6 * TextOf(field, member).size() + 2;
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

// The most the quick writer takes for `record`, with 16 bytes to spare for its look at the
// texts; 0 when it cannot write it. `keys` are what goes before each member's value.
std::size_t FlatRecordBound(const FieldTable& table, const void* record,
                            const std::vector<std::string>& keys, std::size_t close) {
  std::size_t room = 2 + close + 16;
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    const Field& field = table.fields[i];
    if (field.kind == FieldKind::kEmbedded) return 0;
    const std::size_t value = FlatValueBound(field, field.In(record));
    if (value == 0) return 0;
    room += keys[i].size() + value;
  }
  return room;
}

// An empty view may have no data at all, which memcpy must not be given.
char* Put(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// Whether the `n` bytes at `text` need no escapes; up to 15 bytes after them are read, and
// ignored.
bool CopiedIsPlain(const char* text, std::size_t n) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i slash = _mm_set1_epi8('\\');
  const __m128i less = _mm_set1_epi8('<');
  const __m128i greater = _mm_set1_epi8('>');
  const __m128i ampersand = _mm_set1_epi8('&');
  const __m128i control = _mm_set1_epi8(0x1F);
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i marks = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(s, quote), _mm_cmpeq_epi8(s, slash)),
                     _mm_or_si128(_mm_cmpeq_epi8(s, less), _mm_cmpeq_epi8(s, greater))),
        _mm_or_si128(_mm_cmpeq_epi8(s, ampersand),
                     _mm_cmpeq_epi8(_mm_max_epu8(s, control), control)));
    auto found = static_cast<unsigned>(_mm_movemask_epi8(marks) | _mm_movemask_epi8(s));
    if (n - i < 16) found &= (1u << (n - i)) - 1;
    if (found != 0) return false;
  }
  return true;
#else
  return IsPlainJSONText(std::string_view(text, n));
#endif
}

// A text as JSON at `at`, in room for six bytes for each of its own and two: copied between
// quotes, and written again escaped when the copy shows it needs that.
char* PutJSONString(char* at, std::string_view text) {
  *at = '"';
  Put(at + 1, text);
  if (CopiedIsPlain(at + 1, text.size())) {
    at[text.size() + 1] = '"';
    return at + text.size() + 2;
  }
  std::string escaped;
  AppendJSONString(escaped, text);
  return Put(at, escaped);
}

template <typename Number>
char* PutNumber(char* at, const void* member) {
  return std::to_chars(at, at + 24, *static_cast<const Number*>(member)).ptr;
}

// AppendFieldsJSON of a record whose members are all of the kinds FlatValueBound takes, at
// `at` in room FlatRecordBound gave; `keys` go before the members' values (after a comma,
// which the first leaves out), `close` before the closing brace.
char* PutFlatRecord(char* at, const FieldTable& table, const void* record,
                    const std::vector<std::string>& keys, std::string_view close) {
  *at++ = '{';
  bool first = true;
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    const Field& field = table.fields[i];
    const void* member = field.In(record);
    if (field.empty == Empty::kOmit && IsEmpty(field, member)) continue;
    at = Put(at, std::string_view(keys[i]).substr(first ? 1 : 0));
    first = false;
    switch (field.kind) {
      case FieldKind::kText:
      case FieldKind::kTextView:
        at = PutJSONString(at, TextOf(field, member));
        break;
      case FieldKind::kBool:
        at = Put(at, *static_cast<const bool*>(member) ? "true" : "false");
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
        at = Put(at, field.empty == Empty::kArray ? "[]" : "null");
        break;
    }
  }
  if (!first) at = Put(at, close);
  *at++ = '}';
  return at;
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

void WriteListJSON(const FieldTable& table, const void* records, std::size_t count,
                   std::size_t size, std::string_view indent,
                   const std::function<void(std::string_view)>& sink) {
  if (count == 0) return sink("null");
  // The text is written into raw room and given away in parts of some tens of kilobytes,
  // so that it is never held whole and never filled twice.
  constexpr std::size_t kPart = 1 << 16;
  std::size_t capacity = 2 * kPart;
  std::unique_ptr<char[]> buffer(new char[capacity]());
  std::size_t used = 0;
  auto room = [&](std::size_t n) {
    if (used + n <= capacity) return;
    if (used > 0) sink(std::string_view(buffer.get(), used));
    used = 0;
    if (n > capacity) {
      capacity = n;
      buffer.reset(new char[capacity]());
    }
  };
  auto put = [&](std::string_view text) {
    room(text.size());
    used = static_cast<std::size_t>(Put(buffer.get() + used, text) - buffer.get());
  };
  // What comes before each member's value in a record one level deep (a comma, the line
  // break and indentation, the key and the colon), and before its closing brace.
  std::string close;
  if (!indent.empty()) close.append("\n").append(indent);
  std::vector<std::string> keys;
  for (const Field& field : table.fields) {
    std::string& key = keys.emplace_back(",");
    if (!indent.empty()) key.append(close).append(indent);
    AppendJSONString(key, field.key);
    key.append(indent.empty() ? ":" : ": ");
  }
  std::string other;  // a record the quick writer does not take
  put("[");
  const auto* record = static_cast<const char*>(records);
  for (std::size_t i = 0; i < count; ++i, record += size) {
    if (i > 0) put(",");
    if (!indent.empty()) put(close);
    const std::size_t bound = FlatRecordBound(table, record, keys, close.size());
    if (bound != 0) {
      room(bound);
      char* at = buffer.get() + used;
      used += static_cast<std::size_t>(PutFlatRecord(at, table, record, keys, close) - at);
    } else {
      other.clear();
      AppendFieldsJSON(other, table, record, indent, 1);
      put(other);
    }
    if (used >= kPart) {
      sink(std::string_view(buffer.get(), used));
      used = 0;
    }
  }
  if (!indent.empty()) put("\n");
  put("]");
  sink(std::string_view(buffer.get(), used));
}

Json EncodeFields(const FieldTable& table, const void* record) {
  Json j = Json::object();
  AppendFields(table, record, &j);
  return j;
}

}  // namespace tq
