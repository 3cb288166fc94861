// Checks the embedded message catalogues as data: every catalogue of both owners, and the
// relation between the English plug-in catalogue and the other languages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "plugin/i18n/asset.h"
#include "sdk/i18n/asset.h"
#include "tests/support/files.h"

namespace tq::plugin::i18n {
namespace {

using Ids = std::set<std::string>;

// Both prefixes end in a slash, so cutting one off a path leaves just the file name.
const char kPluginDir[] = "plugin/i18n/resources/";
const char kSdkDir[] = "i18n/resources/";

// Returns the names used in a text's {{.Name}} markers as a set, so order and repeats are lost: "1
// to {{.Count}}" gives {"Count"}.
std::set<std::string> Placeholders(const std::string& text) {
  // Static, so the pattern is compiled once; group 1 holds the name without braces and dot.
  static const std::regex placeholder(R"(\{\{\.([A-Za-z0-9_]+)\}\})");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
       it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

// Checks one catalogue and returns its identifiers.
Ids CheckCatalogue(const std::string& path) {
  SCOPED_TRACE(path);
  std::string json;
  auto err = Asset(path, &json);
  // The message is streamed only when the expectation fails, so an empty `err` is not
  // dereferenced.
  EXPECT_FALSE(err) << err->message;
  // With exceptions off, malformed JSON gives a discarded value, which is not an array and so
  // fails the next check.
  auto doc = nlohmann::json::parse(json, nullptr, false);
  EXPECT_TRUE(doc.is_array());
  Ids ids;
  // EXPECT_TRUE does not stop the function, so leave here rather than walk something that is not a
  // list.
  if (!doc.is_array()) return ids;
  for (const auto& entry : doc) {
    // The order matters: the `contains` tests come before `[]`, which must not be used on a const
    // object for an absent key.
    bool well_formed = entry.is_object() && entry.size() == 2 && entry.contains("id") &&
                       entry.contains("translation") && entry["id"].is_string() &&
                       entry["translation"].is_string();
    EXPECT_TRUE(well_formed) << entry.dump();
    if (!well_formed) continue;
    std::string id = entry["id"], translation = entry["translation"];
    EXPECT_FALSE(id.empty());
    EXPECT_FALSE(translation.empty()) << id;
    EXPECT_TRUE(ids.insert(id).second) << "duplicate identifier: " << id;
    // A translation may move a placeholder but must use the same names as its identifier, or a
    // value would be missing or left unused.
    EXPECT_EQ(Placeholders(translation), Placeholders(id)) << id;
  }
  return ids;
}

// Catalogue name to identifiers, for every catalogue in `dir`.
std::map<std::string, Ids> CheckAll(const embedded::EmbeddedAsset* table, const std::string& dir) {
  std::map<std::string, Ids> catalogues;
  const std::string suffix = ".all.json";
  for (const std::string& path : sdk::i18n::AssetNames(table)) {
    // rfind with start position 0 can match only at the front, so this is a starts-with test.
    EXPECT_EQ(path.rfind(dir, 0), 0u) << path;
    EXPECT_TRUE(path.size() > suffix.size() &&
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        << path;
    // For "plugin/i18n/resources/en_US.all.json" this takes 36 - 22 - 9 = 5 characters from
    // position 22: "en_US".
    std::string name = path.substr(dir.size(), path.size() - dir.size() - suffix.size());
    catalogues[name] = CheckCatalogue(path);
  }
  return catalogues;
}

Ids ReadIdList(const std::string& file) {
  const char* source = std::getenv("TQ_SOURCE_DIR");
  const std::string text =
      test::ReadFile(std::string(source ? source : ".") + "/tests/plugin/i18n/" + file);
  EXPECT_FALSE(text.empty()) << file;
  auto doc = nlohmann::json::parse(text, nullptr, false);
  EXPECT_TRUE(doc.is_array()) << file;
  Ids ids;
  if (!doc.is_array()) return ids;
  for (const auto& id : doc) {
    EXPECT_TRUE(ids.insert(id.get<std::string>()).second) << id;
  }
  return ids;
}

TEST(CatalogueTest, PluginCatalogues) {
  auto catalogues = CheckAll(embedded::plugin_assets, kPluginDir);
  const Ids allowed = {"de_DE", "en_US", "es_ES", "fr_FR",   "it_IT",  "ja_JA",
                       "ja_JP", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"};
  ASSERT_EQ(catalogues.count("en_US"), 1u);
  const Ids& english = catalogues["en_US"];
  // 140 messages, four more that came with cluster-config --merge, and those of --wait,
  // which are in every language.
  const Ids wait = ReadIdList("wait_ids.json");
  EXPECT_EQ(wait.size(), 13u);
  EXPECT_EQ(english.size(), 144u + wait.size());

  // The other languages hold the English identifiers except those that came later, plus
  // one older wording of their own.
  Ids others = ReadIdList("other_language_ids.json");
  const Ids english_only = ReadIdList("english_only_ids.json");
  EXPECT_EQ(others.size(), 131u);
  EXPECT_EQ(english_only.size(), 14u);
  Ids expected_english;
  for (const auto& id : others)
    if (english.count(id)) expected_english.insert(id);
  EXPECT_EQ(expected_english.size(), 130u) << "exactly one identifier is the older wording";
  expected_english.insert(english_only.begin(), english_only.end());
  expected_english.insert(wait.begin(), wait.end());
  EXPECT_EQ(expected_english, english);
  others.insert(wait.begin(), wait.end());

  for (const auto& [name, ids] : catalogues) {
    EXPECT_TRUE(allowed.count(name)) << "unexpected catalogue " << name;
    if (name != "en_US") {
      EXPECT_EQ(ids, others) << name;
    }
  }
}

TEST(CatalogueTest, SdkCatalogues) {
  auto catalogues = CheckAll(embedded::sdk_assets, kSdkDir);
  const Ids allowed = {"de_DE", "en_US", "es_ES", "fr_FR",   "it_IT",
                       "ja_JP", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"};
  // Unlike the plug-in set, each SDK catalogue must hold exactly these identifiers, English or
  // not.
  const Ids expected = {
      "\nEnter a number",
      "An error occurred when creating log file '{{.Path}}':\n{{.Error}}\n\n",
      "An error occurred while dumping request:\n{{.Error}}\n",
      "An error occurred while dumping response:\n{{.Error}}\n",
      "Elapsed:",
      "FAILED",
      "Invalid token: ",
      "OK",
      "Please enter 'y', 'n', 'yes' or 'no'.",
      "Please enter a number between 1 to {{.Count}}.",
      "Please enter a valid floating number.",
      "Please enter a valid number.",
      "Please enter value.",
      "REQUEST:",
      "RESPONSE:",
      "Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: "
      "{{.Message}}",
      "Unable to save plugin config: ",
  };
  ASSERT_EQ(catalogues.count("en_US"), 1u);
  for (const auto& [name, ids] : catalogues) {
    EXPECT_TRUE(allowed.count(name)) << "unexpected catalogue " << name;
    EXPECT_EQ(ids, expected) << name;
  }
  // In English every SDK message reads as its identifier.
  std::string json;
  ASSERT_FALSE(Asset("i18n/resources/en_US.all.json", &json));
  for (const auto& entry : nlohmann::json::parse(json))
    EXPECT_EQ(entry["translation"], entry["id"]);
}

}  // namespace
}  // namespace tq::plugin::i18n
