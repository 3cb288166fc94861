// A listing read from one answer: records whose texts are views of the answer, with what
// they view.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sdk/encoding/json.h"

namespace tq::model {

/// What the texts of a listing's records view: the answer, or the document read from it,
/// and the texts that had to be unescaped.
struct ListingText {
  std::string answer;
  Json document;
  std::deque<std::string> unescaped;  ///< a deque, so that adding one moves none
};

/// The records of one answer, valid while the listing lives; moving it moves no text.
template <typename Record>
struct Listing {
  std::unique_ptr<ListingText> text = std::make_unique<ListingText>();
  std::vector<Record> records;
};

}  // namespace tq::model
