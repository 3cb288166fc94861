/*
 * Checks how gzip-compressed files embedded in the program are found by path and unpacked. Asset
 * reads the SDK's own table, while AssetIn takes the table as an argument, so damaged entries can
 * be built here with Gzip. Both return an error that tests true on failure, and both must then
 * leave the output string as it was.
 */
#include "sdk/i18n/asset.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

namespace tq::sdk::i18n {
namespace {

std::string Gzip(const std::string& data) {
  z_stream z{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
  // own.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest possible compressed size, so one deflate call with Z_FINISH can
  // complete the stream.
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(AssetTest, DecompressesTheSdkCatalogueAlsoWithBackslashes) {
  std::string json;
  ASSERT_FALSE(Asset("i18n/resources/en_US.all.json", &json));
  auto doc = nlohmann::json::parse(json);
  // The count is that of the shipped English catalogue, so adding or removing an entry there means
  // changing it here.
  EXPECT_EQ(doc.size(), 17u);

  std::string again;
  ASSERT_FALSE(Asset("i18n\\resources\\en_US.all.json", &again));
  EXPECT_EQ(again, json);
}

TEST(AssetTest, UnknownPathIsNotFound) {
  std::string out = "unchanged";
  auto err = Asset("i18n/resources/xx_XX.all.json", &out);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Asset i18n/resources/xx_XX.all.json not found");
  EXPECT_EQ(out, "unchanged");
  // The SDK's reader does not see the plug-in's files.
  EXPECT_TRUE(Asset("plugin/i18n/resources/en_US.all.json", &out));
}

TEST(AssetTest, DamagedDataCannotBeRead) {
  const std::string good = Gzip("[{\"id\":\"a\",\"translation\":\"b\"}]");
  const std::string cut = good.substr(0, good.size() / 2);
  const std::string garbage = "not gzip at all";
  // The pointer refers to the string's own buffer, so good, cut and garbage must outlive the
  // table. Taking s by value would leave it dangling.
  auto bytes = [](const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
  };
  const embedded::EmbeddedAsset table[] = {
      {"good.all.json", bytes(good), good.size()},
      {"cut.all.json", bytes(cut), cut.size()},
      {"garbage.all.json", bytes(garbage), garbage.size()},
      {"empty.all.json", bytes(garbage), 0},
      {nullptr, nullptr, 0},
  };
  std::string out;
  ASSERT_FALSE(AssetIn(table, "good.all.json", &out));
  EXPECT_EQ(out, "[{\"id\":\"a\",\"translation\":\"b\"}]");

  // The cut stream starts correctly and then breaks off, which would reveal partly unpacked data
  // reaching the caller. The empty entry has a valid pointer but length 0.
  for (const char* name : {"cut.all.json", "garbage.all.json", "empty.all.json"}) {
    SCOPED_TRACE(name);
    std::string result = "unchanged";
    auto err = AssetIn(table, name, &result);
    ASSERT_TRUE(err);
    // Just the start of the message is compared, since the reason after it differs with the
    // damage.
    EXPECT_EQ(err->message.rfind(std::string("Asset ") + name + " can't read by error: ", 0), 0u)
        << err->message;
    EXPECT_EQ(result, "unchanged");
  }
  EXPECT_TRUE(HasAsset(table, "good.all.json"));
  EXPECT_FALSE(HasAsset(table, "other.all.json"));
  // The row of nulls is not counted, so five rows give four names.
  EXPECT_EQ(AssetNames(table).size(), 4u);
}

}  // namespace
}  // namespace tq::sdk::i18n
