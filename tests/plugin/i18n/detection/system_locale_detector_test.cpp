/*
 * Sets the three POSIX locale variables and checks what SystemLocaleDetector reports for them. The
 * first non-empty one of LC_ALL, LC_MESSAGES and LANG decides, even if it yields nothing. Its
 * codeset and modifier are dropped and the underscore becomes a hyphen, so "sr_RS.UTF-8@latin"
 * gives "sr-RS" and "sr".
 */
#include "plugin/i18n/detection/system_locale_detector.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/scoped_env.h"

namespace tq::plugin::i18n::detection {
namespace {

void Set(const char* name, const char* value) {
  test::SetEnvVar(name, value);
}

TEST(SystemLocaleDetectorTest, ReadsThePosixVariablesInOrder) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    std::string locale;
    std::string language;
  };
  const Case cases[] = {
      {nullptr, nullptr, "de_AT.UTF-8", "de-AT", "de"},
      {"", "", "de_AT.UTF-8", "de-AT", "de"},            // empty counts as unset
      {"fr_FR.UTF-8", "it_IT", "de_AT", "fr-FR", "fr"},  // LC_ALL first
      {nullptr, "it_IT@euro", "de_AT", "it-IT", "it"},   // then LC_MESSAGES
      {nullptr, nullptr, "sr_RS.UTF-8@latin", "sr-RS", "sr"},
      {nullptr, nullptr, "ja", "ja", "ja"},
      {"C", nullptr, "de_AT.UTF-8", "", ""},  // the first set variable decides
      {nullptr, nullptr, "C.UTF-8", "", ""},
      {nullptr, nullptr, "POSIX", "", ""},
      {nullptr, nullptr, "/usr/share/locale/x", "", ""},
      {nullptr, nullptr, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    // All three are written for every case, since the environment outlives a loop pass and an old
    // value could decide the next case.
    Set("LC_ALL", c.lc_all);
    Set("LC_MESSAGES", c.lc_messages);
    Set("LANG", c.lang);
    SystemLocaleDetector detector;
    EXPECT_EQ(detector.DetectLocale(), c.locale) << (c.lang ? c.lang : "-");
    EXPECT_EQ(detector.DetectLanguage(), c.language) << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace tq::plugin::i18n::detection
