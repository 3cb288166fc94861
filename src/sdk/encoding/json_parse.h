#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq {

/// Arrays and objects nested deeper than this are refused: far above any real document,
/// low enough that building, copying and writing the value stay within the stack.
constexpr int kMaxJSONDepth = 512;

/// A document of more values than this (arrays, objects and scalars, not keys) is refused
/// before it is built: it bounds the memory a short answer can claim (4 million "{}" took
/// 4.5 GB). A listing of 10,000 clusters holds about 300,000.
constexpr std::size_t kMaxJSONValues = 1'000'000;

/// The records decoded from one document, the items of all its lists of records together,
/// are at most this many: ten times the largest listing measured (10,000 clusters), far
/// above any account, and at most some 80 MB of records.
constexpr std::size_t kMaxJSONRecords = 100'000;

/// Decodes `text`, which must hold exactly one JSON value, into `*out`. `what` names the
/// document for the error ("the answer from https://...", a file's path): a document
/// nested too deep, of more than `kMaxJSONValues` values or not JSON gives an error that
/// says so, where, and what was wrong, without the JSON library's internal tags.
MaybeError ParseJSON(std::string_view text, Json* out, std::string_view what);

/// `ParseJSON` for the first JSON value of `text`; whatever follows it is not read.
MaybeError ParseFirstJSON(std::string_view text, Json* out, std::string_view what);

/// `EncodeJSON` that stops soon after the text grows longer than `max_bytes` (0: never),
/// so that indenting a deep value cannot take all memory; the caller checks the length.
std::string EncodeJSONLimited(const Json& value, const JSONStyle& style, size_t max_bytes);

/// The error for a document whose lists hold more than `kMaxJSONRecords` records, before
/// `what` (the document) is put in front of it by `NameDocument`.
Error TooManyRecords();

/// `error` with the document's name in front when it is `TooManyRecords`.
Error NameDocument(Error error, std::string_view what);

/// The text of a JSON library exception without its "[json.exception.xxx.nnn] " tag.
std::string JSONExceptionText(const std::exception& e);

}  // namespace tq
