#pragma once

#include <array>
#include <string>
#include <string_view>

#include "plugin/i18n/detection/detector.h"

namespace tq::plugin::i18n {

/// Where the plug-in's catalogues live among the embedded files.
inline constexpr char kResourcePath[] = "plugin/i18n/resources/";

/// The plug-in languages chosen from the operating system, in order of preference for a
/// bare language ("ja_JP" is a catalogue, but only a host locale naming it selects it).
inline constexpr std::array<std::string_view, 10> SUPPORTED_LOCALES = {
    "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JA", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"};

/// `tag` with its first "-" replaced by "_", lower-cased ("de-AT" gives "de_at").
std::string normalizeLocale(const std::string& tag);

/// The entry of `SUPPORTED_LOCALES` that `tag` names, ignoring case; "zh-CN"/"zh-SG"
/// give "zh_Hans" and "zh-HK"/"zh-TW" "zh_Hant"; otherwise "".
std::string supportedLocale(const std::string& tag);

/// The first entry of `SUPPORTED_LOCALES` that begins with the two-letter `language`
/// (lower-cased), or "" ("pt" gives "pt_BR").
std::string defaultLocaleForLang(const std::string& language);

/// The plug-in's catalogue name for the host configuration's locale, or, when that is
/// empty, for the operating system's: `supportedLocale` of the detected locale, else
/// `defaultLocaleForLang` of the detected language, else "en_US". A host locale is used
/// as it is when a catalogue has that name; any other host locale (another spelling such
/// as "en-US", or "xx_YY") goes through the same two rules as a detected one, and
/// without a match gives "en_US".
std::string ChooseLocale(const std::string& host_locale, detection::Detector& detector);

}  // namespace tq::plugin::i18n
