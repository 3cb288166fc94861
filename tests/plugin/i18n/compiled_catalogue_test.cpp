// The catalogues compiled into the executable hold what their JSON sources hold.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

#include "sdk/i18n/asset.h"
#include "sdk/i18n/embedded_asset.h"

namespace tq::plugin::i18n {
namespace {

// Walks the compiled tables and compares each with the JSON asset of the same name. A fatal check
// leaves only this helper, so the second call in the test still runs.
void ExpectSameAsSources(const embedded::CompiledCatalogue* tables,
                         const embedded::EmbeddedAsset* assets) {
  size_t compiled = 0;
  // A null name ends the table.
  for (const embedded::CompiledCatalogue* c = tables; c->name; ++c, ++compiled) {
    SCOPED_TRACE(c->name);
    std::string json;
    ASSERT_FALSE(sdk::i18n::AssetIn(assets, c->name, &json));
    // The map sorts by bytes, the same order strcmp checks below, so both sides can be walked in
    // step.
    std::map<std::string, std::string> want;
    for (const auto& entry : nlohmann::json::parse(json))
      want[entry["id"].get<std::string>()] = entry.value("translation", "");
    // Must stop on a mismatch, or `it` could run past the end.
    ASSERT_EQ(c->count, want.size());
    auto it = want.begin();
    for (size_t i = 0; i < c->count; ++i, ++it) {
      // Sorted and unique, which the look-up's binary search relies on.
      const char* id = c->text + c->entries[i].id;
      if (i > 0) {
        EXPECT_LT(std::strcmp(c->text + c->entries[i - 1].id, id), 0);
      }
      EXPECT_EQ(id, it->first);
      EXPECT_EQ(c->text + c->entries[i].translation, it->second);
    }
  }
  // Catches an asset that has no compiled table.
  EXPECT_EQ(compiled, sdk::i18n::AssetNames(assets).size());
}

TEST(CompiledCatalogueTest, EveryCatalogueMatchesItsSource) {
  ExpectSameAsSources(embedded::plugin_catalogues, embedded::plugin_assets);
  ExpectSameAsSources(embedded::sdk_catalogues, embedded::sdk_assets);
}

}  // namespace
}  // namespace tq::plugin::i18n
