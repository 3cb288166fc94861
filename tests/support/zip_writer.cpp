/*
 * Builds zip archives in memory and encodes bytes as URL-safe Base64. MakeZip makes one pass over
 * the entries, growing two buffers side by side: local headers with contents, and the central
 * directory that points back at them. The two are then joined and closed with the end record.
 * Names and modes are written as given, without checks or normalization.
 */
#include "tests/support/zip_writer.h"

#include <zlib.h>

namespace tq::test {
namespace {

// Zip numbers are little-endian: 0x0314 is written as 14 03.
void Put16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xff));
  out->push_back(static_cast<char>((v >> 8) & 0xff));
}

void Put32(std::string* out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

}  // namespace

std::string MakeZip(const std::vector<ZipEntry>& entries) {
  std::string data;
  std::string central;
  for (const ZipEntry& e : entries) {
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), e.content.size()));
    uint32_t size = static_cast<uint32_t>(e.content.size());
    // Taken before the local header is appended, since the central directory must point at its
    // first byte. A first entry "a" with content "hi" takes 30 + 1 + 2 bytes, so the second starts
    // at 33.
    uint32_t offset = static_cast<uint32_t>(data.size());
    // Local header: version 2.0, no flags, stored, 1980-01-01 00:00.
    Put32(&data, 0x04034b50);
    Put16(&data, 20);
    Put16(&data, 0);
    Put16(&data, 0);
    Put16(&data, 0);
    Put16(&data, 0x21);
    Put32(&data, crc);
    Put32(&data, size);
    Put32(&data, size);
    Put16(&data, static_cast<uint32_t>(e.name.size()));
    Put16(&data, 0);
    data += e.name;
    data += e.content;

    Put32(&central, 0x02014b50);
    Put16(&central, e.mode != 0 ? (3 << 8) | 20 : 20);  // made by Unix when modes are recorded
    Put16(&central, 20);
    Put16(&central, 0);
    Put16(&central, 0);
    Put16(&central, 0);
    Put16(&central, 0x21);
    Put32(&central, crc);
    Put32(&central, size);
    Put32(&central, size);
    Put16(&central, static_cast<uint32_t>(e.name.size()));
    Put16(&central, 0);
    Put16(&central, 0);
    Put16(&central, 0);
    Put16(&central, 0);
    // The Unix mode sits in the upper half of the external attributes: 0100644 is 0x81A4, giving
    // 0x81A40000.
    Put32(&central, e.mode << 16);
    Put32(&central, offset);
    central += e.name;
  }
  std::string out = data + central;
  Put32(&out, 0x06054b50);
  Put16(&out, 0);
  Put16(&out, 0);
  Put16(&out, static_cast<uint32_t>(entries.size()));
  Put16(&out, static_cast<uint32_t>(entries.size()));
  Put32(&out, static_cast<uint32_t>(central.size()));
  // The central directory starts right after the local data, so the size of `data` is its offset.
  Put32(&out, static_cast<uint32_t>(data.size()));
  Put16(&out, 0);
  return out;
}

std::string EncodeBase64URL(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    // At most 5 bits carry over to the next byte; older bits still in `buffer` are masked off.
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(buffer >> bits) & 0x3f]);
    }
  }
  // Leftover bits are padded with zeros on the right: the byte 0xff gives "_" for its top six
  // bits, then 110000, or "w".
  if (bits > 0) out.push_back(kAlphabet[(buffer << (6 - bits)) & 0x3f]);
  return out;
}

}  // namespace tq::test
