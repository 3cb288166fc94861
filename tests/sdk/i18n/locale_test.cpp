#include "sdk/i18n/locale.h"

#include <gtest/gtest.h>

#include "sdk/i18n/i18n.h"

namespace tq::sdk::i18n {
namespace {

// The SDK's ten catalogue names, normalised.
const std::map<std::string, std::string> kCatalogues = [] {
  std::map<std::string, std::string> m;
  // Keys take the form that matching uses, so zh_Hans is stored as zh-hans, while the path keeps
  // the file's spelling.
  for (const char* name : {"de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR", "pt_BR",
                           "zh_Hans", "zh_Hant"})
    m[normalizeLocale(name)] = std::string("i18n/resources/") + name + ".all.json";
  return m;
}();

TEST(SdkLocaleTest, ParsesLanguageTags) {
  EXPECT_EQ(ParseLanguageTags("de_AT"), std::vector<std::string>{"de-at"});
  // The quality value is cut off and does not reorder the list: fr-ca stays first although de has
  // the higher implied quality. Malformed tags are dropped without losing the good ones.
  EXPECT_EQ(ParseLanguageTags("fr-CA;q=0.8, de,x,1a,toolong-tag"),
            (std::vector<std::string>{"fr-ca", "de"}));
  EXPECT_EQ(ParseLanguageTags("zh_Hant_TW"), std::vector<std::string>{"zh-hant-tw"});
  EXPECT_TRUE(ParseLanguageTags("").empty());
  // An encoding suffix spoils the tag; it is not stripped.
  EXPECT_TRUE(ParseLanguageTags("de-AT.UTF-8").empty());
}

TEST(SdkLocaleTest, ChoosesTheCatalogue) {
  struct Case {
    std::vector<std::string> locales;
    std::string want;  // normalised name; "" for English by default
  };
  // The exact spelling en_US chooses nothing, whereas en-US is matched like other tags. Taiwan and
  // Hong Kong need a rule of their own, because going by the prefix zh alone would give zh-hans.
  // One entry may also hold a list, as in the case that ends with Italian.
  const Case cases[] = {
      {{}, ""},
      {{""}, ""},
      {{"en_US"}, ""},
      {{"en_US", "de_DE"}, ""},  // "en_US" stops the search
      {{"", "de_DE"}, "de-de"},
      {{"en-US"}, "en-us"},
      {{"en-GB"}, "en-us"},
      {{"fr_FR"}, "fr-fr"},
      {{"de-AT"}, "de-de"},
      {{"pt"}, "pt-br"},
      {{"ja-JP"}, "ja-jp"},
      {{"zh-TW"}, "zh-hant"},
      {{"zh_HK"}, "zh-hant"},
      {{"zh-CN"}, "zh-hans"},
      {{"zh-SG"}, "zh-hans"},
      {{"zh-Hant-TW"}, "zh-hant"},
      {{"zh"}, "zh-hans"},  // several begin with "zh": the first in name order
      {{"xx-YY"}, ""},
      {{"xx-YY,it"}, "it-it"},
      {{"1x"}, ""},
  };
  for (const Case& c : cases) {
    auto chosen = ChooseCatalogue(c.locales, kCatalogues);
    std::string got = chosen ? chosen->first : "";
    EXPECT_EQ(got, c.want) << ::testing::PrintToString(c.locales);
    if (chosen) {
      EXPECT_EQ(chosen->second, kCatalogues.at(chosen->first));
    }
  }
}

TEST(SdkLocaleTest, TfuncFallsBackToEnglishWithoutACatalogue) {
  // The shipped catalogues decide; English is always among them.
  EXPECT_EQ(supportedLocales().count("en-us"), 1u);
  TranslationFunc f;
  EXPECT_FALSE(Tfunc({"xx_YY"}, &f));
  EXPECT_EQ(f.tag, "en-us");
  EXPECT_FALSE(Tfunc({"en-GB"}, &f));
  EXPECT_EQ(f.tag, "en-us");

  EXPECT_FALSE(BindLocale("xx_YY"));
  EXPECT_EQ(T("FAILED"), "FAILED");
  EXPECT_FALSE(BindLocale(""));
  EXPECT_EQ(Bound().Get().tag, "en-us");
}

}  // namespace
}  // namespace tq::sdk::i18n
