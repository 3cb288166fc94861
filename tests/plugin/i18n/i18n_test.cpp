#include "plugin/i18n/i18n.h"

#include <gtest/gtest.h>

#include "plugin/i18n/asset.h"
#include "plugin/i18n/locale.h"
#include "sdk/i18n/asset.h"
#include "sdk/i18n/store.h"
#include "tests/plugin/i18n/fixed_detector.h"

namespace tq::plugin::i18n {
namespace {

const char kDefaultWorkers[] =
    "Number of workers was not specified. Using default: {{.DefaultWorkerNum}}";

// Covers the state before SetUpTranslations only while it runs ahead of StartUpBindsBothFunctions,
// as it does in gtest's default order.
TEST(PluginTTest, TranslatesIntoEnglishBeforeStartUp) {
  EXPECT_EQ(T("OPTIONS:"), "PARAMETERS:");
  EXPECT_EQ(T("Plug-in for the Nuvari Cloud Tessaro"), "Plug-in for the Nuvari Cloud Tessaro.");
}

TEST(PluginTTest, FillsValuesAndLeavesUnknownIdentifiersAlone) {
  EXPECT_EQ(T(kDefaultWorkers, {{"DefaultWorkerNum", "1"}}),
            "Number of workers was not specified. Using default: 1.");
  // A value that is not passed shows as "<no value>"; the final full stop comes from the
  // translation, not the identifier.
  EXPECT_EQ(T(kDefaultWorkers), "Number of workers was not specified. Using default: <no value>.");
  // An unknown identifier comes back untouched, so its placeholder stays even though a value is
  // given.
  EXPECT_EQ(T("Number of workers: {{.DefaultWorkerNum}}", {{"DefaultWorkerNum", "1"}}),
            "Number of workers: {{.DefaultWorkerNum}}");
  EXPECT_EQ(
      T("The number of cluster worker nodes. Defaults to {{.WorkerNum}}", {{"WorkerNum", "1"}}),
      "The number of cluster worker nodes. Defaults to 1.");
  // The count form: the count is the value "Count".
  EXPECT_EQ(T("Hardware type incorrect: {{.IsolationType}}", 3, {{"IsolationType", "x"}}),
            "Hardware type incorrect: x");
}

TEST(PluginTTest, StartUpBindsBothFunctions) {
  FixedDetector detector("xx-YY");
  ASSERT_FALSE(SetUpTranslations("", detector));
  EXPECT_EQ(Bound().Get().tag, "en-us");
  EXPECT_EQ(sdk::i18n::Bound().Get().tag, "en-us");
  EXPECT_EQ(T("OPTIONS:"), "PARAMETERS:");
  EXPECT_EQ(sdk::i18n::T("OK"), "OK");
  // One store: each function can translate the other's identifiers once both are loaded.
  EXPECT_EQ(sdk::i18n::T("OPTIONS:"), "PARAMETERS:");
  EXPECT_EQ(T("Please enter a number between 1 to {{.Count}}.", 2),
            "Please enter a number between 1 to 2.");
}

TEST(PluginTTest, LanguagesWithoutACatalogueAreEnglish) {
  for (std::string_view name : SUPPORTED_LOCALES) {
    std::string locale(name);
    // The expected tag depends on which catalogues are embedded, so the test also holds for a
    // build with fewer languages.
    bool shipped =
        sdk::i18n::HasAsset(embedded::plugin_assets, kResourcePath + locale + ".all.json");
    TranslationFunc f;
    EXPECT_FALSE(initWithLocale(locale, &f)) << locale;
    EXPECT_EQ(f.tag, shipped ? sdk::i18n::LanguageTag(locale) : "en-us") << locale;
  }
  TranslationFunc f;
  EXPECT_FALSE(initWithLocale("xx_YY", &f));
  EXPECT_EQ(f.tag, "en-us");
  EXPECT_EQ(sdk::i18n::Translate(f, "OPTIONS:", {}), "PARAMETERS:");

  FixedDetector detector("de-AT");
  ASSERT_FALSE(Init("", detector, &f));
  bool german =
      sdk::i18n::HasAsset(embedded::plugin_assets, "plugin/i18n/resources/de_DE.all.json");
  // "de-AT" leads to de_DE by its language part, and ends as English only if that catalogue is not
  // embedded.
  EXPECT_EQ(f.tag, german ? "de-de" : "en-us");
}

TEST(PluginAssetTest, ReadsBothOwnersCataloguesAndReportsUnknownOnes) {
  std::string out;
  EXPECT_FALSE(Asset("plugin/i18n/resources/en_US.all.json", &out));
  EXPECT_FALSE(Asset("plugin\\i18n\\resources\\en_US.all.json", &out));
  EXPECT_FALSE(Asset("i18n/resources/en_US.all.json", &out));
  auto err = Asset("plugin/i18n/resources/xx_YY.all.json", &out);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Asset plugin/i18n/resources/xx_YY.all.json not found");
  EXPECT_TRUE(loadFromAsset("xx_YY"));
}

}  // namespace
}  // namespace tq::plugin::i18n
