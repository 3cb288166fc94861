/*
 * Checks how a host locale and the detected system locale lead to one locale name. ChooseLocale
 * uses the host locale if there is one and otherwise asks the detector; FixedDetector supplies
 * that answer without touching the environment. What matches neither exactly nor by language ends
 * as en_US.
 */
#include "plugin/i18n/locale.h"

#include <gtest/gtest.h>

#include "tests/plugin/i18n/fixed_detector.h"

namespace tq::plugin::i18n {
namespace {

TEST(PluginLocaleTest, ChoosesFromTheOperatingSystemWithoutAHostLocale) {
  const std::pair<std::string, std::string> cases[] = {
      {"de-AT", "de_DE"},  // no exact match, not Chinese: the language rule
      {"de-DE", "de_DE"},
      {"ja-JP", "ja_JA"},  // "ja_jp" is not in the list, "ja" gives its first
                           // entry
      {"zh-TW", "zh_Hant"},
      {"zh-HK", "zh_Hant"},
      {"zh-SG", "zh_Hans"},
      {"zh-CN", "zh_Hans"},
      {"zh", "zh_Hans"},
      {"pt-PT", "pt_BR"},
      {"EN-us", "en_US"},
      {"en-GB", "en_US"},
      {"ko", "ko_KR"},
      {"xx-YY", "en_US"},
      {"", "en_US"},  // undetectable
  };
  for (const auto& [detected, want] : cases) {
    FixedDetector detector(detected);
    EXPECT_EQ(ChooseLocale("", detector), want) << detected;
  }
}

TEST(PluginLocaleTest, HostLocaleWinsAndUnknownSpellingsAreNormalised) {
  // The detector says German, so "xx_YY" giving en_US shows that an unusable host locale does not
  // fall back to the system's.
  FixedDetector german("de-DE");
  const std::pair<std::string, std::string> cases[] = {
      {"en_US", "en_US"},
      {"fr_FR", "fr_FR"},
      {"en-US", "en_US"},
      {"ja_JP", "ja_JP"},  // a shipped catalogue, used as named
      {"zh_Hant", "zh_Hant"},
      {"zh-tw", "zh_Hant"},
      {"it", "it_IT"},
      {"de_AT.UTF-8", "de_DE"},
      {"xx_YY", "en_US"},
      {"C", "en_US"},
      {"../../etc/passwd", "en_US"},
  };
  for (const auto& [host, want] : cases) EXPECT_EQ(ChooseLocale(host, german), want) << host;
}

TEST(PluginLocaleTest, Helpers) {
  // Lower-cases the text and replaces just the first hyphen, so the second one stays.
  EXPECT_EQ(normalizeLocale("zh-Hant-TW"), "zh_hant-tw");
  EXPECT_EQ(normalizeLocale("de_AT"), "de_at");
  EXPECT_EQ(supportedLocale("ZH-HANS"), "zh_Hans");
  // Normalised to "ja_jp", which has no exact match; the language rule is not part of this call.
  EXPECT_EQ(supportedLocale("ja-JP"), "");
  EXPECT_EQ(supportedLocale("de"), "");
  EXPECT_EQ(defaultLocaleForLang("JA"), "ja_JA");
  EXPECT_EQ(defaultLocaleForLang("pt"), "pt_BR");
  // The language code must match whole: neither a longer nor a shorter one gives a locale.
  EXPECT_EQ(defaultLocaleForLang("deu"), "");
  EXPECT_EQ(defaultLocaleForLang("d"), "");
  EXPECT_EQ(defaultLocaleForLang("nl"), "");
  EXPECT_EQ(SUPPORTED_LOCALES.front(), "de_DE");
  EXPECT_EQ(SUPPORTED_LOCALES.back(), "zh_Hant");
}

}  // namespace
}  // namespace tq::plugin::i18n
