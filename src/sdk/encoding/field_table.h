// Field tables: one constant table per record type names each JSON member once (its key,
// the member it is kept in, its kind, what is written when it is empty). The encoder and
// the decoders walk the tables, so no key is spelled twice; nothing here depends on a
// particular JSON library. The tables are built as the program starts, so no other
// start-up code may encode or decode through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

/// What a member holds; the kind follows from the member's type.
enum class FieldKind {
  kText,         ///< std::string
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

/// One JSON member of a record.
struct Field {
  std::string_view key;  ///< a literal, so also a C string; empty for an embedded record
  FieldKind kind;
  Empty empty = Empty::kWrite;
  const FieldTable* table = nullptr;  ///< the other record's table, for the record kinds

  template <typename R>
  Field(std::string_view key, std::string R::*member, Empty empty = Empty::kWrite)
      : Field(key, FieldKind::kText, empty, member) {}
  template <typename R>
  Field(std::string_view key, bool R::*member, Empty empty = Empty::kWrite)
      : Field(key, FieldKind::kBool, empty, member) {}
  template <typename R>
  Field(std::string_view key, int R::*member, Empty empty = Empty::kWrite)
      : Field(key, FieldKind::kInt, empty, member) {}
  template <typename R>
  Field(std::string_view key, std::int64_t R::*member, Empty empty = Empty::kWrite)
      : Field(key, FieldKind::kInt64, empty, member) {}
  template <typename R>
  Field(std::string_view key, std::uint64_t R::*member, Empty empty = Empty::kWrite)
      : Field(key, FieldKind::kUint64, empty, member) {}
  template <typename R>
  Field(std::string_view key, std::vector<std::string> R::*member, Empty empty = Empty::kWrite)
      : Field(key, FieldKind::kTextList, empty, member) {}
  template <typename R>
  Field(std::string_view key, std::map<std::string, std::vector<std::string>> R::*member,
        Empty empty = Empty::kWrite)
      : Field(key, FieldKind::kTextListMap, empty, member) {}

  /// A record kept in `member`, described by `table`; with an empty key its members are
  /// written and read among those of the record holding it.
  template <typename R, typename S>
  Field(std::string_view key, S R::*member, const FieldTable& table, Empty empty = Empty::kWrite)
      : Field(key, key.empty() ? FieldKind::kEmbedded : FieldKind::kRecord, empty, member) {
    this->table = &table;
  }

  /// A list of the records `table` describes.
  template <typename R, typename S>
  Field(std::string_view key, std::vector<S> R::*member, const FieldTable& table,
        Empty empty = Empty::kWrite)
      : Field(key, FieldKind::kRecordList, empty, member) {
    this->table = &table;
    list_size = [](const void* list) { return static_cast<const std::vector<S>*>(list)->size(); };
    list_resize = [](void* list, std::size_t n) { static_cast<std::vector<S>*>(list)->resize(n); };
    list_item = [](void* list, std::size_t i) -> void* {
      return &(*static_cast<std::vector<S>*>(list))[i];
    };
  }

  /// The member in `record`, a record of the type the table describes.
  void* In(void* record) const { return at_(record); }
  const void* In(const void* record) const { return at_(const_cast<void*>(record)); }

  // The std::vector of a kRecordList member.
  std::size_t (*list_size)(const void* list) = nullptr;
  void (*list_resize)(void* list, std::size_t n) = nullptr;
  void* (*list_item)(void* list, std::size_t i) = nullptr;

 private:
  template <typename R, typename T>
  Field(std::string_view key, FieldKind kind, Empty empty, T R::*member)
      : key(key),
        kind(kind),
        empty(empty),
        at_([member](void* record) -> void* { return &(static_cast<R*>(record)->*member); }) {}

  std::function<void*(void*)> at_;
};

/// The fields of one record type, in the order they are written.
struct FieldTable {
  const char* name;  ///< the type's name in error texts
  std::span<const Field> fields;
};

}  // namespace tq
