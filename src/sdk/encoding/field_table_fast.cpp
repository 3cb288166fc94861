#include "sdk/encoding/field_table_fast.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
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

// The length of the well-formed UTF-8 sequence of two to four bytes at `s`, as the ordinary
// decoder requires it (no overlong forms, no surrogates, nothing above U+10FFFF); 0 when
// there is none.
std::size_t SequenceLength(const unsigned char* s, const unsigned char* end) {
  const unsigned char c = s[0];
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
    return 0;
  }
  if (static_cast<std::size_t>(end - s) < length || s[1] < low || s[1] > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (s[k] < 0x80 || s[k] > 0xBF) return 0;
  }
  return length;
}

#if defined(__SSE2__)
// One bit for each of the 16 bytes at `at` that is a quote, a backslash, below 0x20 or above
// 0x7F.
inline unsigned Marks(const char* at) {
  const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i control = _mm_set1_epi8(0x1F);
  const __m128i marks = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(s, _mm_set1_epi8('"')), _mm_cmpeq_epi8(s, _mm_set1_epi8('\\'))),
      _mm_cmpeq_epi8(_mm_max_epu8(s, control), control));
  return static_cast<unsigned>(_mm_movemask_epi8(marks) | _mm_movemask_epi8(s));
}
#endif

// The first byte from `p` on that is a quote, a backslash, below 0x20 or above 0x7F, as far
// as whole blocks of 16 or 8 bytes reach; the last few bytes are left to be looked at one
// by one. Nearly every text of an answer is short plain ASCII, over in one block.
const char* SkipPlain(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    if (const unsigned found = Marks(p)) return p + std::countr_zero(found);
  }
#endif
  static_assert(std::endian::native == std::endian::little);
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kTops = 0x80 * kOnes;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // The lowest byte marked is always a true find.
    const std::uint64_t quote = word ^ (0x22 * kOnes);
    const std::uint64_t slash = word ^ (0x5C * kOnes);
    const std::uint64_t marks = (((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) |
                                 ((word - 0x20 * kOnes) & ~word) | word) &
                                kTops;
    if (marks != 0) return p + std::countr_zero(marks) / 8;
    p += 8;
  }
  return p;
}

// Whether the `n` bytes at `a` and `b` are the same; the tables' keys are short, and
// compared a word or two at a time, the last word overlapping the one before.
bool SameBytes(const char* a, const char* b, std::size_t n) {
  auto word = [](const char* at, auto type) {
    decltype(type) w;
    std::memcpy(&w, at, sizeof w);
    return w;
  };
  if (n < 4 || n > 24) return std::memcmp(a, b, n) == 0;
  if (n < 8) {
    const std::uint32_t four = 0;
    return word(a, four) == word(b, four) && word(a + n - 4, four) == word(b + n - 4, four);
  }
  const std::uint64_t eight = 0;
  if (word(a, eight) != word(b, eight) || word(a + n - 8, eight) != word(b + n - 8, eight)) {
    return false;
  }
  return n <= 16 || word(a + 8, eight) == word(b + 8, eight);
}

void AppendUTF8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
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

// The reader's events, each returning false to decline. They come in the order of the text,
// so each value goes where the innermost open array or object says.
struct ListReader {
  const FieldTable* table;
  void* list;
  const RecordListAccess* access;
  std::size_t text_size;
  const char* text_end;
  const char* const* cursor;       // where the text is being read
  const char* first_at = nullptr;  // where the list's first item began
  void* records_at = nullptr;      // where the list keeps its records
  PagesAhead record_pages;
  std::deque<std::string>* unescaped;  // the texts with escapes that views are kept of
  // Where each member of records of `offsets_of` lies in its record, found once.
  const FieldTable* offsets_of = nullptr;
  std::ptrdiff_t offsets[64] = {};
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
      // Records of a listing take about the same length of text each: after the first, room
      // is made for as many as the rest of the text would hold and an eighth more, at most
      // one per 256 bytes, so that it is seldom outgrown (which would move them all).
      const std::size_t left = static_cast<std::size_t>(text_end - *cursor);
      if (level.count == 0) {
        first_at = *cursor;
        level.capacity = 1;
      } else if (level.count == 1) {
        const std::size_t each = std::max<std::size_t>(*cursor - first_at, 1);
        level.capacity = 1 + std::min(left / each + left / each / 8, text_size / 256) + 16;
      } else {
        level.capacity *= 2;
      }
      records_at = access->reserve(list, level.capacity);
      AdviseHugePages(records_at, level.capacity * access->item_size);
    }
    KeepPagesAhead(&record_pages, records_at, (level.count + 1) * access->item_size,
                   level.capacity * access->item_size);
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

  bool Key(std::string_view key) {
    Level& level = levels.back();
    if (level.into == Into::kRecord) return TakeKey(level, key);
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
          case FieldKind::kTextView:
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

  bool Number(std::string_view text) {
    if (!Count()) return false;
    std::int64_t integer = 0;
    double real = 0;
    NumberForm form = ReadNumber(text, &integer, &real);
    void* to = nullptr;
    if (form == NumberForm::kRefused || !ScalarPlace(FieldKind::kInt, &to)) return false;
    return to == nullptr || TakeQuickInt(form, integer, real, static_cast<int*>(to));
  }

  // A text for the pending field: copied, or viewed where it lies in the answer; one that
  // was `escaped` is kept aside to be viewed.
  bool TakeText(const Field& f, std::string_view value, bool escaped) {
    if (f.kind == FieldKind::kText) {
      static_cast<std::string*>(member)->assign(value);
      return true;
    }
    if (f.kind != FieldKind::kTextView || (escaped && unescaped == nullptr)) return false;
    if (escaped) value = unescaped->emplace_back(value);
    *static_cast<std::string_view*>(member) = value;
    return true;
  }

  bool String(std::string_view value, bool escaped) {
    if (!Count() || levels.empty()) return false;
    const Level& level = levels.back();
    switch (level.into) {
      case Into::kRecord: {
        const Field* f = Pending();
        return f == nullptr || TakeText(*f, value, escaped);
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
};

// Reads the text's first value and sends its events to the reader; false when either
// declines. Only JSON is read: anything the ordinary decoder might read differently (raw
// control bytes, text that is not UTF-8, a lone surrogate, a number out of range) declines.
struct TextReader {
  const char* p;
  const char* end;
  ListReader* reader;
  std::string scratch;   // a text with escapes, unescaped
  bool escaped = false;  // whether the last text read had escapes

  void SkipSpace() {
    while (p != end && static_cast<unsigned char>(*p) <= ' ' &&
           (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
      ++p;
    }
  }

  bool Literal(std::string_view word) {
    if (static_cast<std::size_t>(end - p) < word.size() ||
        std::memcmp(p, word.data(), word.size()) != 0) {
      return false;
    }
    p += word.size();
    return true;
  }

  bool Hex4(std::uint32_t* code) {
    if (end - p < 4) return false;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p++;
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        value |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        value |= c - 'A' + 10;
      } else {
        return false;
      }
    }
    *code = value;
    return true;
  }

  // The escape after a backslash, appended to `scratch`.
  bool Unescape() {
    if (p == end) return false;
    const char c = *p++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        scratch += c;
        return true;
      case 'b':
        scratch += '\b';
        return true;
      case 'f':
        scratch += '\f';
        return true;
      case 'n':
        scratch += '\n';
        return true;
      case 'r':
        scratch += '\r';
        return true;
      case 't':
        scratch += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    std::uint32_t code = 0;
    if (!Hex4(&code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (!Literal("\\u") || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUTF8(scratch, code);
    return true;
  }

  // A text after its opening quote, as a view of the answer or, when it holds escapes, of
  // `scratch`.
  bool Text(std::string_view* out) { return QuickText(out) || LongText(out); }

  // Text for a text of plain ASCII, as most are; false, having read nothing, for any other.
  bool QuickText([[maybe_unused]] std::string_view* out) {
#if defined(__SSE2__)
    for (const char* at = p; end - at >= 16; at += 16) {
      const unsigned found = Marks(at);
      if (found == 0) continue;
      at += std::countr_zero(found);
      if (*at != '"') return false;
      *out = std::string_view(p, static_cast<std::size_t>(at - p));
      p = at + 1;
      escaped = false;
      return true;
    }
#endif
    return false;
  }

  bool LongText(std::string_view* out) {
    const char* run = p;  // the bytes not yet in `scratch`
    escaped = false;
    for (;;) {
      p = SkipPlain(p, end);
      if (p == end) return false;
      const auto c = static_cast<unsigned char>(*p);
      if (c == '"') {
        if (escaped) {
          scratch.append(run, p);
          *out = scratch;
        } else {
          *out = std::string_view(run, p - run);
        }
        ++p;
        return true;
      }
      if (c == '\\') {
        if (!escaped) scratch.clear();
        escaped = true;
        scratch.append(run, p);
        ++p;
        if (!Unescape()) return false;
        run = p;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        ++p;
      } else {
        const std::size_t length = SequenceLength(reinterpret_cast<const unsigned char*>(p),
                                                  reinterpret_cast<const unsigned char*>(end));
        if (length == 0) return false;
        p += length;
      }
    }
  }

  static bool Digit(char c) {
    return c >= '0' && c <= '9';
  }

  // An integer of at most nine digits, which any int holds, into `*member`; false, having
  // read nothing, for any other value.
  bool ShortInteger(void* member) {
    const char* at = p;
    const bool negative = at != end && *at == '-';
    if (negative) ++at;
    const char* digits = at;
    int value = 0;
    while (at != end && Digit(*at) && at - digits < 9) value = 10 * value + (*at++ - '0');
    const std::ptrdiff_t n = at - digits;
    if (n == 0 || (n > 1 && *digits == '0')) return false;
    if (at != end && (Digit(*at) || *at == '.' || *at == 'e' || *at == 'E')) return false;
    *static_cast<int*>(member) = negative ? -value : value;
    p = at;
    return true;
  }

  // A number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool Number() {
    const char* start = p;
    if (p != end && *p == '-') ++p;
    if (p == end || !Digit(*p)) return false;
    if (*p++ != '0') {
      while (p != end && Digit(*p)) ++p;
    }
    if (p != end && *p == '.') {
      ++p;
      if (p == end || !Digit(*p)) return false;
      while (p != end && Digit(*p)) ++p;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p != end && (*p == '+' || *p == '-')) ++p;
      if (p == end || !Digit(*p)) return false;
      while (p != end && Digit(*p)) ++p;
    }
    return reader->Number(std::string_view(start, p - start));
  }

  // After an item or member: true for a comma, false at `close`; `*ok` false for anything
  // else.
  bool More(char close, bool* ok) {
    SkipSpace();
    if (p != end && *p == ',') {
      ++p;
      return true;
    }
    *ok = p != end && *p == close;
    if (*ok) ++p;
    return false;
  }

  bool Object() {
    if (!reader->StartObject()) return false;
    SkipSpace();
    if (p != end && *p == '}') {
      ++p;
      return reader->End();
    }
    if (reader->levels.back().into == Into::kRecord) return Members();
    bool ok = true;
    do {
      SkipSpace();
      if (p == end || *p != '"') return false;
      ++p;
      std::string_view key;
      if (!Text(&key) || !reader->Key(key)) return false;
      SkipSpace();
      if (p == end || *p != ':') return false;
      ++p;
      if (!Value()) return false;
    } while (More('}', &ok));
    return ok && reader->End();
  }

  // The members of a record after its "{". Answers mostly give the keys in the table's
  // order, as they stand, and most values are texts: those are read here straight into the
  // record, everything else through the reader's events.
  bool Members() {
    ListReader& r = *reader;
    const std::size_t depth = r.levels.size() - 1;
    if (r.offsets_of != r.levels[depth].table) {
      const Level& level = r.levels[depth];
      const auto fields = level.table->fields;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        r.offsets[i] =
            static_cast<char*>(fields[i].In(level.place)) - static_cast<char*>(level.place);
      }
      r.offsets_of = level.table;
    }
    // Whitespace is looked for only where the expected character is not found: answers are
    // mostly written without any. The text is a std::string, so a NUL stands at its end,
    // which is none of the characters looked for.
    auto at = [this](char c) {
      if (*p == c) return true;
      SkipSpace();
      return p != end && *p == c;
    };
    for (;;) {
      if (!at('"')) return false;
      ++p;
      Level& level = r.levels[depth];
      const Field* f = nullptr;
      if (level.next < level.table->fields.size()) {
        // The tables' keys are plain ASCII without quotes or backslashes, so no other text
        // reads the same; an embedded record's row has no key.
        const Field& next = level.table->fields[level.next];
        const std::size_t n = next.key.size();
        if (n != 0 && static_cast<std::size_t>(end - p) > n && p[n] == '"' &&
            SameBytes(p, next.key.data(), n)) {
          const std::uint64_t bit = std::uint64_t{1} << level.next;
          if (level.seen & bit) return false;
          level.seen |= bit;
          ++level.next;
          f = &next;
          r.field = f;
          r.member = static_cast<char*>(level.place) + r.offsets[level.next - 1];
          p += n + 1;
        }
      }
      if (f == nullptr) {
        std::string_view key;
        if (!Text(&key) || !r.Key(key)) return false;
        f = r.Pending();
      }
      if (!at(':')) return false;
      ++p;
      if (f != nullptr && (f->kind == FieldKind::kText || f->kind == FieldKind::kTextView) &&
          at('"')) {
        ++p;
        std::string_view text;
        if (!Text(&text) || !r.Count() || !r.TakeText(*f, text, escaped)) return false;
      } else if (f != nullptr && f->kind == FieldKind::kInt && ShortInteger(r.member)) {
        if (!r.Count()) return false;
      } else if (f != nullptr && f->kind == FieldKind::kBool && (*p == 't' || *p == 'f')) {
        const bool value = *p == 't';
        if (!Literal(value ? "true" : "false") || !r.Count()) return false;
        *static_cast<bool*>(r.member) = value;
      } else if (*p == 'n') {
        if (!Literal("null") || !r.Null()) return false;
      } else if (!Value()) {
        return false;
      }
      if (!at(',')) {
        if (p == end || *p != '}') return false;
        ++p;
        return r.End();
      }
      ++p;
    }
  }

  bool Array() {
    if (!reader->StartArray()) return false;
    SkipSpace();
    if (p != end && *p == ']') {
      ++p;
      return reader->End();
    }
    bool ok = true;
    do {
      if (!Value()) return false;
    } while (More(']', &ok));
    return ok && reader->End();
  }

  // The reader bounds the depth, and so this recursion.
  bool Value() {
    SkipSpace();
    if (p == end) return false;
    switch (*p) {
      case '{':
        ++p;
        return Object();
      case '[':
        ++p;
        return Array();
      case '"': {
        ++p;
        std::string_view text;
        return Text(&text) && reader->String(text, escaped);
      }
      case 't':
        return Literal("true") && reader->Bool(true);
      case 'f':
        return Literal("false") && reader->Bool(false);
      case 'n':
        return Literal("null") && reader->Null();
      default:
        return Number();
    }
  }
};

}  // namespace

bool FastDecodeList(std::string* text, const FieldTable& table, void* list,
                    const RecordListAccess& access, std::deque<std::string>* unescaped) {
  access.resize(list, 0);
  ListReader reader;
  reader.unescaped = unescaped;
  reader.table = &table;
  reader.list = list;
  reader.access = &access;
  reader.text_size = text->size();
  reader.text_end = text->data() + text->size();
  reader.levels.reserve(16);
  TextReader input{text->data(), text->data() + text->size(), &reader, {}};
  reader.cursor = &input.p;
  if (!input.Value()) return false;
  // The ordinary decoder reads no further than the first value, and looks at nothing after
  // a list; after a list, a NUL ends the text as well. A null must stand alone.
  const bool list_read = reader.levels.empty() && input.p[-1] == ']';
  input.SkipSpace();
  return input.p == input.end || (list_read && *input.p == '\0');
}

}  // namespace tq
