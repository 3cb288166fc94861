/*
 * Finds gzip-compressed files in a table that ends at a null name and inflates them into a string.
 * AssetIn first looks the path up and then decompresses, and it writes the caller's string only
 * when the whole stream was read. Nothing is cached here, so each read inflates the data again.
 */
#include "sdk/i18n/asset.h"

#include <zlib.h>

#include <algorithm>

#include "sdk/encoding/sprintf.h"

namespace tq::sdk::i18n {

namespace {

std::string CanonicalName(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

const embedded::EmbeddedAsset* Find(const embedded::EmbeddedAsset* table, const std::string& path) {
  std::string name = CanonicalName(path);
  // A null table counts as an empty one. Names in the table must use forward slashes, since only
  // the requested path is converted.
  for (const embedded::EmbeddedAsset* a = table; a && a->name; ++a)
    if (name == a->name) return a;
  return nullptr;
}

// Returns the reason when `data` is not one complete gzip stream.
std::string Gunzip(const unsigned char* data, std::size_t size, std::string* out) {
  z_stream z{};
  // 15 is zlib's largest window (32 KiB); adding 16 makes it accept a gzip header and nothing
  // else.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "cannot start decompression";
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  std::string result;
  char buf[16384];
  int rc = Z_OK;
  // Each round appends what inflate produced, so a 40000-byte file arrives as 16384, 16384 and
  // 7232 bytes. Cut-off input ends the loop too, because a call without progress returns
  // Z_BUF_ERROR.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    result.append(buf, sizeof buf - z.avail_out);
  }
  std::string reason;
  // No progress possible before the end of the stream: the data is cut short.
  if (rc == Z_BUF_ERROR)
    reason = "unexpected EOF";
  else if (rc != Z_STREAM_END)
    reason = z.msg ? z.msg : "invalid gzip data";
  inflateEnd(&z);
  if (reason.empty()) *out = std::move(result);
  return reason;
}

}  // namespace

MaybeError AssetIn(const embedded::EmbeddedAsset* table, const std::string& path,
                   std::string* out) {
  const embedded::EmbeddedAsset* a = Find(table, path);
  if (!a) return MakeError(Sprintf("Asset %s not found", {path}));
  std::string reason = Gunzip(a->data, a->size, out);
  if (!reason.empty())
    return MakeError(Sprintf("Asset %s can't read by error: %v", {path, reason}));
  return std::nullopt;
}

bool HasAsset(const embedded::EmbeddedAsset* table, const std::string& path) {
  return Find(table, path) != nullptr;
}

std::vector<std::string> AssetNames(const embedded::EmbeddedAsset* table) {
  std::vector<std::string> names;
  for (const embedded::EmbeddedAsset* a = table; a && a->name; ++a) names.push_back(a->name);
  return names;
}

MaybeError Asset(const std::string& path, std::string* out) {
  return AssetIn(embedded::sdk_assets, path, out);
}

}  // namespace tq::sdk::i18n
