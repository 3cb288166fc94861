// A quick decoder of large answers straight into records through their field tables,
// for the valid answers that make up nearly all of them. It takes an answer only when the
// ordinary decoder would read it to the very same records; for anything else (not JSON, too
// deep, a value of the wrong kind, a key given twice, more after the value) it declines, and
// the caller decodes the ordinary way, which then gives the exact error text.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"

namespace tq {

/// Decodes `*text`, a list of the records `table` describes, into `*out`; null gives an
/// empty list. False when it declines, after which `*out` holds partial data. `*text` is
/// read where it lies and left as it is. Members of the text-view kind view `*text`, or,
/// for a text with escapes, the unescaped text added to `*unescaped`; without that such a
/// text is declined.
template <typename Record>
bool FastDecodeList(std::string* text, const FieldTable& table, std::vector<Record>* out,
                    std::deque<std::string>* unescaped = nullptr);

/// The list's operations, for the template above.
struct RecordListAccess {
  void (*resize)(void* list, std::size_t n);
  void* (*item)(void* list, std::size_t i);
  /// Makes room for `n` records without making them; returns where they will be.
  void* (*reserve)(void* list, std::size_t n);
  std::size_t item_size;
};
bool FastDecodeList(std::string* text, const FieldTable& table, void* list,
                    const RecordListAccess& access, std::deque<std::string>* unescaped);

template <typename Record>
bool FastDecodeList(std::string* text, const FieldTable& table, std::vector<Record>* out,
                    std::deque<std::string>* unescaped) {
  static constexpr RecordListAccess kAccess{
      [](void* list, std::size_t n) { static_cast<std::vector<Record>*>(list)->resize(n); },
      [](void* list, std::size_t i) -> void* {
        return &(*static_cast<std::vector<Record>*>(list))[i];
      },
      [](void* list, std::size_t n) -> void* {
        auto* records = static_cast<std::vector<Record>*>(list);
        records->reserve(n);
        return records->data();
      },
      sizeof(Record)};
  return FastDecodeList(text, table, out, kAccess, unescaped);
}

}  // namespace tq
