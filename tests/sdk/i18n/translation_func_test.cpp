#include "sdk/i18n/translation_func.h"

#include <gtest/gtest.h>

#include "sdk/i18n/i18n.h"
#include "sdk/i18n/store.h"

namespace tq::sdk::i18n {
namespace {

TEST(FillPlaceholdersTest, FillsNamedValuesAndMarksMissingOnes) {
  struct Case {
    std::string text;
    std::string want;
  };
  // Other is left out on purpose: a well-formed placeholder without a value gets a visible mark
  // instead of vanishing.
  const Values values = {{"Name", "web"}, {"Count", "3"}};
  const Case cases[] = {
      {"Cluster {{.Name}} has {{.Count}} workers", "Cluster web has 3 workers"},
      {"{{.Name}}{{.Name}}", "webweb"},
      {"Missing {{.Other}}.", "Missing <no value>."},
      {"No placeholders", "No placeholders"},
      // Anything that is not "{{.Name}}" is kept as written.
      {"{{.}} {{ .Name }} {{.Name} {{.Na-me}}", "{{.}} {{ .Name }} {{.Name} {{.Na-me}}"},
      {"{{.Name", "{{.Name"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FillPlaceholders(c.text, values), c.want) << c.text;
}

TEST(TranslateTest, UsesTheBoundLanguageThenEnglishThenTheIdentifier) {
  // The json delimiter is needed because the first translation contains a closing parenthesis
  // followed by a quote, which would end a plain raw string.
  const std::string catalogue = R"json([
    {"id": "Hello {{.Name}}", "translation": "Salut {{.Name}} ({{.Other}})"},
    {"id": "Blank", "translation": ""}
  ])json";
  ASSERT_FALSE(AddTranslations("xx-test", catalogue));
  TranslationFunc f;
  // The tag is the link between f and the catalogue just added. No English source is set yet, so
  // the next checks see the identifier as the last resort.
  f.tag = "xx-test";
  EXPECT_EQ(Translate(f, "Hello {{.Name}}", {{"Name", "Ann"}}), "Salut Ann (<no value>)");
  // Not translated: the identifier comes back unchanged, placeholders unfilled.
  EXPECT_EQ(Translate(f, "Bye {{.Name}}", {{"Name", "Ann"}}), "Bye {{.Name}}");
  // An empty translation shows the identifier.
  EXPECT_EQ(Translate(f, "Blank", {}), "Blank");

  // With an English catalogue, what the language lacks is shown in English, filled.
  f.asset = Asset;
  f.english_path = "i18n/resources/en_US.all.json";
  // The xx-test catalogue lacks this identifier, so the text comes from the English file, and
  // WithCount supplies 4 as the value of Count.
  EXPECT_EQ(Translate(f, "Please enter a number between 1 to {{.Count}}.", WithCount(4, {})),
            "Please enter a number between 1 to 4.");
  // The language's own entry still wins now that English is available.
  EXPECT_EQ(Translate(f, "Hello {{.Name}}", {{"Name", "Ann"}}), "Salut Ann (<no value>)");
  EXPECT_EQ(Translate(f, "Bye {{.Name}}", {{"Name", "Ann"}}), "Bye {{.Name}}");
}

TEST(TranslateTest, MalformedCatalogueChangesNothing) {
  // The first element is valid and the second is not. The lookup of a at the end shows that
  // nothing is stored from a catalogue that fails partway.
  EXPECT_TRUE(AddTranslations("xx-bad", "[{\"id\": \"a\", \"translation\": \"b\"}, 3]"));
  EXPECT_TRUE(AddTranslations("xx-bad", "{\"id\": \"a\"}"));
  EXPECT_TRUE(AddTranslations("xx-bad", "[{\"id\": \"a\", \"translation\": 5}]"));
  EXPECT_TRUE(AddTranslations("xx-bad", "not json"));
  std::string out;
  EXPECT_FALSE(LookUp("xx-bad", "a", &out));
}

TEST(SdkTTest, TranslatesIntoEnglishUntilRebound) {
  EXPECT_EQ(T("Please enter a number between 1 to {{.Count}}.", 7),
            "Please enter a number between 1 to 7.");
  EXPECT_EQ(T("Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, "
              "message: {{.Message}}",
              {{"StatusCode", "500"}, {"ErrorCode", "E1"}}),
            "Remote server error. Status code: 500, error code: E1, message: <no value>");
  EXPECT_EQ(T("Not in any catalogue {{.X}}", {{"X", "1"}}), "Not in any catalogue {{.X}}");
  EXPECT_FALSE(BindEnglish());
  EXPECT_EQ(Bound().Get().tag, "en-us");
  EXPECT_EQ(T("OK"), "OK");
}

}  // namespace
}  // namespace tq::sdk::i18n
