// Field tables: one constant table per record type names each JSON member once (its key,
// the member it is kept in, its kind, what is written when it is empty). The encoder and
// the decoders walk the tables, so no key is spelled twice; nothing here depends on a
// particular JSON library. The tables are constants, complete before any code runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tq {

/// What a member holds; the kind follows from the member's type.
enum class FieldKind {
  kText,         ///< std::string
  kTextView,     ///< std::string_view into text that outlives the record (see Listing)
  kBool,         ///< bool
  kInt,          ///< int
  kInt64,        ///< std::int64_t
  kUint64,       ///< std::uint64_t
  kTextList,     ///< std::vector<std::string>
  kTextListMap,  ///< std::map<std::string, std::vector<std::string>>
  kRecord,       ///< another record, as an object of its own
  kRecordList,   ///< a std::vector of another record
  kEmbedded,     ///< another record whose members stand among this record's own
};

/// What is written for a member whose value is empty ("", 0, false, no entries).
enum class Empty {
  kWrite,  ///< the value itself, except that a list or map without entries is null
  kOmit,   ///< nothing: the member is left out
  kArray,  ///< for a list: [] rather than null
};

struct FieldTable;

/// Names a member for a table row: `At<&Record::member>`. The member pointer is a template
/// argument, so that each row reaches its member through a function made for it and the
/// tables are constants.
template <auto M>
struct MemberRef {};
template <auto M>
inline constexpr MemberRef<M> At{};

namespace field_detail {

template <typename P>
struct MemberPointer;
template <typename R, typename T>
struct MemberPointer<T R::*> {
  using Record = R;
  using Type = T;
};

template <auto M>
void* MemberIn(void* record) {
  return &(static_cast<typename MemberPointer<decltype(M)>::Record*>(record)->*M);
}

// A member of another type has no kind, and its row does not compile.
constexpr FieldKind KindOf(std::string*) {
  return FieldKind::kText;
}
constexpr FieldKind KindOf(std::string_view*) {
  return FieldKind::kTextView;
}
constexpr FieldKind KindOf(bool*) {
  return FieldKind::kBool;
}
constexpr FieldKind KindOf(int*) {
  return FieldKind::kInt;
}
constexpr FieldKind KindOf(std::int64_t*) {
  return FieldKind::kInt64;
}
constexpr FieldKind KindOf(std::uint64_t*) {
  return FieldKind::kUint64;
}
constexpr FieldKind KindOf(std::vector<std::string>*) {
  return FieldKind::kTextList;
}
constexpr FieldKind KindOf(std::map<std::string, std::vector<std::string>>*) {
  return FieldKind::kTextListMap;
}

template <typename T>
struct ListOf {
  using Item = void;
};
template <typename S>
struct ListOf<std::vector<S>> {
  using Item = S;
};

template <typename S>
std::size_t ListSize(const void* list) {
  return static_cast<const std::vector<S>*>(list)->size();
}
template <typename S>
void ListResize(void* list, std::size_t n) {
  static_cast<std::vector<S>*>(list)->resize(n);
}
template <typename S>
void* ListItem(void* list, std::size_t i) {
  return &(*static_cast<std::vector<S>*>(list))[i];
}

}  // namespace field_detail

/// Whether JSON writes `key` as it stands: printable ASCII without '"', '\\', '<', '>' and '&'.
constexpr bool IsPlainKey(std::string_view key) {
  for (char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&')
      return false;
  }
  return true;
}

/// One JSON member of a record.
struct Field {
  std::string_view key;  ///< a literal, so also a C string; empty for an embedded record
  FieldKind kind;
  Empty empty = Empty::kWrite;
  const FieldTable* table = nullptr;  ///< the other record's table, for the record kinds
  bool plain_key = IsPlainKey(key);   ///< `key` needs no escapes in JSON

  /// A member of one of the plain kinds.
  template <auto M>
  constexpr Field(std::string_view key, MemberRef<M>, Empty empty = Empty::kWrite)
      : key(key),
        kind(field_detail::KindOf(
            static_cast<typename field_detail::MemberPointer<decltype(M)>::Type*>(nullptr))),
        empty(empty),
        at_(&field_detail::MemberIn<M>) {}

  /// A record kept in the member, described by `table`; with an empty key its members are
  /// written and read among those of the record holding it. For a std::vector member, a
  /// list of the records `table` describes.
  template <auto M>
  constexpr Field(std::string_view key, MemberRef<M>, const FieldTable& table,
                  Empty empty = Empty::kWrite)
      : key(key),
        kind(key.empty() ? FieldKind::kEmbedded : FieldKind::kRecord),
        empty(empty),
        table(&table),
        at_(&field_detail::MemberIn<M>) {
    using Item = typename field_detail::ListOf<
        typename field_detail::MemberPointer<decltype(M)>::Type>::Item;
    if constexpr (!std::is_void_v<Item>) {
      kind = FieldKind::kRecordList;
      list_size = &field_detail::ListSize<Item>;
      list_resize = &field_detail::ListResize<Item>;
      list_item = &field_detail::ListItem<Item>;
    }
  }

  /// The member in `record`, a record of the type the table describes.
  void* In(void* record) const { return at_(record); }
  const void* In(const void* record) const { return at_(const_cast<void*>(record)); }

  // The std::vector of a kRecordList member.
  std::size_t (*list_size)(const void* list) = nullptr;
  void (*list_resize)(void* list, std::size_t n) = nullptr;
  void* (*list_item)(void* list, std::size_t i) = nullptr;

 private:
  void* (*at_)(void* record);
};

/// The fields of one record type, in the order they are written.
struct FieldTable {
  const char* name;  ///< the type's name in error texts
  std::span<const Field> fields;
};

}  // namespace tq
