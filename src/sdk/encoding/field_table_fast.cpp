#include "sdk/encoding/field_table_fast.h"

// Strings are scanned 16 bytes at a time, which cuts the reading of a listing by about 40%.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

#include "sdk/encoding/json_parse.h"
#include "sdk/huge_pages.h"

namespace tq {
namespace {

using QuickTextList = std::vector<std::string>;
using QuickTextListMap = std::map<std::string, QuickTextList>;

// What an open array or object is read into.
enum class Into {
  kList,         // the answer's own list of records
  kRecordList,   // a list-of-records member
  kRecord,       // a record's members
  kTextList,     // a list-of-texts member, or one entry of a map member
  kTextListMap,  // a map member
  kNothing,      // the value of a key no field names
};

struct Level {
  Into into;
  void* place;                        // the list, record or map read into
  const FieldTable* table = nullptr;  // kRecord: its table
  const Field* field = nullptr;       // kRecordList: the member's field
  std::size_t count = 0;              // lists of records: items so far
  std::size_t capacity = 0;           // kList: room reserved
  std::uint64_t seen = 0;             // kRecord: own fields taken, by position
  std::size_t next = 0;               // kRecord: the field tried first for the next key
  std::size_t embedded_from = 0;      // kRecord: its embedded fields taken, in `embedded`
};

// rapidjson's 16-byte scan of a string lets the bytes 0x1A to 0x1F through unescaped,
// which JSON and the ordinary decoder refuse. A text holding one is declined, even when it
// came from an escape such as "\u001b": rare, and the ordinary decoder then reads it.
bool LateControl(unsigned char c) {
  return c >= 0x1A && c < 0x20;
}

// Whether `text` is all ASCII without those bytes, a word at a time: nearly every text of an
// answer is. For ASCII bytes, adding 0x66 sets the top bit from 0x1A up and adding 0x60 from
// 0x20 up, with no carry into the next byte.
bool PlainText(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kTops = 0x80 * kOnes;
  const char* s = text.data();
  const std::size_t n = text.size();
  std::uint64_t high = 0;
  std::uint64_t late = 0;
  std::uint64_t word = 0;
  auto add = [&] {
    high |= word;
    late |= (word + 0x66 * kOnes) & ~(word + 0x60 * kOnes);
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&word, s + i, 8);
      add();
    }
    std::memcpy(&word, s + n - 8, 8);
  } else {
    std::memcpy(&word, s, n);
  }
  add();
  return ((high | late) & kTops) == 0;
}

// Well-formed UTF-8 as the ordinary decoder requires it: no overlong forms, no surrogates
// (which is also how a lone "\udc00" escape shows after unescaping), nothing above U+10FFFF;
// and none of the control bytes above.
bool TakenText(std::string_view text) {
  if (PlainText(text)) return true;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      if (LateControl(c)) return false;
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (n - i < length || s[i + 1] < low || s[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

// A number's text as the ordinary decoder reads it: an integer is exact unless it leaves
// the 64-bit range, anything else goes through a double, and a double out of range is not
// JSON to it.
enum class NumberForm { kInteger, kFloat, kRefused };

NumberForm ReadNumber(std::string_view text, std::int64_t* integer, double* real) {
  const char* end = text.data() + text.size();
  if (text.find_first_of(".eE") == std::string_view::npos) {
    auto [at, error] = std::from_chars(text.data(), end, *integer);
    if (error == std::errc() && at == end) return NumberForm::kInteger;
  }
  auto [at, error] = std::from_chars(text.data(), end, *real);
  if (error != std::errc() || at != end || !std::isfinite(*real)) return NumberForm::kRefused;
  return NumberForm::kFloat;
}

// An integer in 32-bit range; an integral value written with a fraction part ("2.0") is taken.
bool TakeQuickInt(NumberForm form, std::int64_t integer, double real, int* out) {
  constexpr auto kMin = std::numeric_limits<int>::min();
  constexpr auto kMax = std::numeric_limits<int>::max();
  if (form == NumberForm::kInteger) {
    if (integer < kMin || integer > kMax) return false;
    *out = static_cast<int>(integer);
    return true;
  }
  if (!(real >= kMin && real <= kMax) || std::trunc(real) != real) return false;
  *out = static_cast<int>(real);
  return true;
}

// The field `key` names in `table` or a record it embeds, with the member it is kept in.
const Field* FindQuickField(const FieldTable& table, void* record, std::string_view key,
                            void** member) {
  for (const Field& f : table.fields) {
    if (f.kind == FieldKind::kEmbedded) {
      if (const Field* found = FindQuickField(*f.table, f.In(record), key, member)) return found;
    } else if (key == f.key) {
      *member = f.In(record);
      return &f;
    }
  }
  return nullptr;
}

// The reader's events, each returning false to decline. rapidjson calls them in the order of
// the text, so each value goes where the innermost open array or object says.
struct ListReader : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ListReader> {
  const FieldTable* table;
  void* list;
  const RecordListAccess* access;
  std::size_t text_size;
  std::vector<Level> levels;
  std::vector<const Field*> embedded;  // embedded fields taken, for the open records
  const Field* field = nullptr;        // in a record: the field of the key just read
  void* member = nullptr;              // ... and its member; null for a key no field names
  QuickTextList* entry = nullptr;      // in a map: the entry of the key just read
  std::size_t values = 0;              // values read so far, as the ordinary decoder counts
  std::size_t records = 0;             // items of lists of records made so far

  // The ordinary decoder's bounds: past them it refuses the document, so this declines.
  bool Count() { return ++values <= kMaxJSONValues; }

  bool Open(Level level) {
    // Below the ordinary decoder's depth limit, so a document it would refuse is declined;
    // this also bounds the reader's recursion.
    if (levels.size() + 1 >= static_cast<std::size_t>(kMaxJSONDepth)) return false;
    levels.push_back(level);
    return true;
  }

  // The next item of a list of records, made empty; null past the bound on records.
  void* NewItem(Level& level) {
    if (++records > kMaxJSONRecords) return nullptr;
    if (level.into == Into::kRecordList) {
      level.field->list_resize(level.place, level.count + 1);
      return level.field->list_item(level.place, level.count++);
    }
    if (level.count == level.capacity) {
      // A record of a listing takes some hundreds of bytes of text, so room for one per 256
      // bytes is seldom outgrown (which would move them all); room not used is never
      // touched, so it costs no memory.
      level.capacity = level.capacity == 0 ? text_size / 256 + 16 : 2 * level.capacity;
      AdviseHugePages(access->reserve(list, level.capacity), level.capacity * access->item_size);
    }
    access->resize(list, level.count + 1);
    return access->item(list, level.count++);
  }

  // In a record, the value of the last key: the field it fills, or null to skip it.
  const Field* Pending() const { return member == nullptr ? nullptr : field; }

  // The ordinary decoder keeps the last of a key given twice but reads it where the first
  // stood; rather than copy that, such an object is declined.
  bool TakeKey(Level& level, std::string_view key) {
    const auto& fields = level.table->fields;
    const std::size_t count = fields.size();
    // Answers mostly list the keys in the table's order, so the field after the last one
    // found is tried first.
    std::size_t at = count;
    if (level.next < count && fields[level.next].kind != FieldKind::kEmbedded &&
        key == fields[level.next].key) {
      at = level.next;
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        if (fields[i].kind != FieldKind::kEmbedded && key == fields[i].key) {
          at = i;
          break;
        }
      }
    }
    member = nullptr;
    if (at < count) {
      if (level.seen & (std::uint64_t{1} << at)) return false;
      level.seen |= std::uint64_t{1} << at;
      level.next = at + 1;
      field = &fields[at];
      member = field->In(level.place);
      return true;
    }
    field = nullptr;
    for (const Field& f : fields) {
      if (f.kind != FieldKind::kEmbedded) continue;
      field = FindQuickField(*f.table, f.In(level.place), key, &member);
      if (field != nullptr) break;
    }
    if (field == nullptr) return true;
    for (std::size_t i = level.embedded_from; i < embedded.size(); ++i) {
      if (embedded[i] == field) return false;
    }
    embedded.push_back(field);
    return true;
  }

  bool Key(const char* text, rapidjson::SizeType length, bool) {
    std::string_view key(text, length);
    Level& level = levels.back();
    if (level.into == Into::kRecord) {
      if (!TakeKey(level, key)) return false;
      if (member != nullptr) return true;  // a field's key, which is well-formed
    }
    if (!TakenText(key)) return false;
    if (level.into == Into::kTextListMap) {
      entry = &(*static_cast<QuickTextListMap*>(level.place))[std::string(key)];
    }
    return true;
  }

  bool Null() {
    if (!Count()) return false;
    if (levels.empty()) return true;  // no list: left empty
    Level& level = levels.back();
    switch (level.into) {
      case Into::kList:
      case Into::kRecordList:
        return NewItem(level) != nullptr;  // a null item stays as made
      case Into::kRecord: {
        const Field* f = Pending();
        if (f == nullptr) return true;
        switch (f->kind) {
          case FieldKind::kText:
          case FieldKind::kBool:
          case FieldKind::kInt:
          case FieldKind::kTextListMap:
          case FieldKind::kRecord:
            return true;  // left as it is
          case FieldKind::kTextList:
            static_cast<QuickTextList*>(member)->clear();
            return true;
          case FieldKind::kRecordList:
            f->list_resize(member, 0);
            return true;
          case FieldKind::kInt64:
          case FieldKind::kUint64:
          case FieldKind::kEmbedded:
            break;
        }
        return false;
      }
      case Into::kTextList:
        static_cast<QuickTextList*>(level.place)->emplace_back();
        return true;
      case Into::kTextListMap:
        entry->clear();
        return true;
      case Into::kNothing:
        return true;
    }
    return false;
  }

  // Where a flag or a number goes: false to decline; `*to` stays null when it is skipped.
  bool ScalarPlace(FieldKind kind, void** to) const {
    *to = nullptr;
    if (levels.empty()) return false;
    const Level& level = levels.back();
    if (level.into == Into::kNothing) return true;
    if (level.into != Into::kRecord) return false;
    const Field* f = Pending();
    if (f == nullptr) return true;
    if (f->kind != kind) return false;
    *to = member;
    return true;
  }

  bool Bool(bool value) {
    if (!Count()) return false;
    void* to = nullptr;
    if (!ScalarPlace(FieldKind::kBool, &to)) return false;
    if (to != nullptr) *static_cast<bool*>(to) = value;
    return true;
  }

  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    if (!Count()) return false;
    std::int64_t integer = 0;
    double real = 0;
    NumberForm form = ReadNumber(std::string_view(text, length), &integer, &real);
    void* to = nullptr;
    if (form == NumberForm::kRefused || !ScalarPlace(FieldKind::kInt, &to)) return false;
    return to == nullptr || TakeQuickInt(form, integer, real, static_cast<int*>(to));
  }

  bool String(const char* text, rapidjson::SizeType length, bool) {
    std::string_view value(text, length);
    if (!Count() || !TakenText(value) || levels.empty()) return false;
    const Level& level = levels.back();
    switch (level.into) {
      case Into::kRecord: {
        const Field* f = Pending();
        if (f == nullptr) return true;
        if (f->kind != FieldKind::kText) return false;
        static_cast<std::string*>(member)->assign(value);
        return true;
      }
      case Into::kTextList:
        static_cast<QuickTextList*>(level.place)->emplace_back(value);
        return true;
      case Into::kNothing:
        return true;
      default:
        return false;
    }
  }

  bool StartObject() {
    if (!Count() || levels.empty()) return false;
    Level& level = levels.back();
    switch (level.into) {
      case Into::kList:
      case Into::kRecordList: {
        const FieldTable& items = level.into == Into::kList ? *table : *level.field->table;
        void* item = NewItem(level);
        return item != nullptr && OpenRecord(items, item);
      }
      case Into::kRecord: {
        const Field* f = Pending();
        if (f == nullptr) return Open({Into::kNothing, nullptr});
        if (f->kind == FieldKind::kTextListMap) {
          static_cast<QuickTextListMap*>(member)->clear();
          return Open({Into::kTextListMap, member});
        }
        if (f->kind != FieldKind::kRecord) return false;
        return OpenRecord(*f->table, member);
      }
      case Into::kNothing:
        return Open({Into::kNothing, nullptr});
      default:
        return false;
    }
  }

  bool OpenRecord(const FieldTable& items, void* record) {
    if (items.fields.size() > 64) return false;
    Level level{Into::kRecord, record};
    level.table = &items;
    level.embedded_from = embedded.size();
    return Open(level);
  }

  bool StartArray() {
    if (!Count()) return false;
    if (levels.empty()) return Open({Into::kList, list});
    Level& level = levels.back();
    switch (level.into) {
      case Into::kRecord: {
        const Field* f = Pending();
        if (f == nullptr) return Open({Into::kNothing, nullptr});
        if (f->kind == FieldKind::kTextList) {
          static_cast<QuickTextList*>(member)->clear();
          return Open({Into::kTextList, member});
        }
        if (f->kind != FieldKind::kRecordList) return false;
        f->list_resize(member, 0);
        Level items{Into::kRecordList, member};
        items.field = f;
        return Open(items);
      }
      case Into::kTextListMap:
        entry->clear();
        return Open({Into::kTextList, entry});
      case Into::kNothing:
        return Open({Into::kNothing, nullptr});
      default:
        return false;
    }
  }

  bool End() {
    if (levels.back().into == Into::kRecord) embedded.resize(levels.back().embedded_from);
    levels.pop_back();
    member = nullptr;  // a record's next value always follows a key
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return End(); }
  bool EndArray(rapidjson::SizeType) { return End(); }

  // Values rapidjson reports this way only without kParseNumbersAsStringsFlag.
  bool Default() { return false; }
};

}  // namespace

bool FastDecodeList(std::string* text, const FieldTable& table, void* list,
                    const RecordListAccess& access) {
  // The reader decodes strings in place, so it reads a copy: after a refusal the ordinary
  // decoder needs the text as it came. The zeros after it end the reader's input and keep
  // its 16-byte reads inside the copy.
  constexpr std::size_t kPadding = 16;
  std::string copy;
  copy.reserve(text->size() + kPadding);
  AdviseHugePages(copy.data(), text->size());
  copy.append(*text).append(kPadding, '\0');

  access.resize(list, 0);
  ListReader reader;
  reader.table = &table;
  reader.list = list;
  reader.access = &access;
  reader.text_size = text->size();
  reader.levels.reserve(16);
  rapidjson::InsituStringStream input(copy.data());
  rapidjson::Reader parser;
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  // A NUL ends the reader's input early; what it took before that is a first value, and the
  // ordinary decoder reads no further than the first value either.
  return !parser.Parse<kFlags>(input, reader).IsError();
}

}  // namespace tq
