#include "sdk/configuration/core_config/core_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sdk/configuration/atomic_file.h"
#include "sdk/configuration/core_config/cf_config_data.h"
#include "sdk/configuration/core_config/cv_config_data.h"
#include "sdk/configuration/core_config/token_claims.h"
#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tq::sdk::configuration::core_config {
namespace {

using test::Mode;
using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// Bytes are pushed into a bit buffer and taken out six bits at a time from the top. For "a", which
// is 97, the first six bits are 24 and give "Y"; the two bits left over are filled up with zeros
// to 16 and give "Q", so the result is "YQ".
std::string Base64URL(const std::string& in) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (unsigned char c : in) {
    // Old bits are never cleared. They are masked out by 63 or shifted off the top, which is well
    // defined for an unsigned number; at most 12 bits are pending at a time.
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) {
      out += alphabet[(bits >> (count - 6)) & 63];
      count -= 6;
    }
  }
  if (count > 0) out += alphabet[(bits << (6 - count)) & 63];
  return out;  // unpadded, as in a JWT
}

// Builds a token of three parts separated by dots. Only the middle one matters to these tests, so
// the last is a fixed word and not a real signature.
std::string Jwt(const std::string& claims_json) {
  return Base64URL(R"({"alg":"none"})") + "." + Base64URL(claims_json) + ".sig";
}

class CoreConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = test::MakeTempDir("tq-core");
    const char* old = std::getenv("CORVEL_HOME");
    // The text is copied at once, because the pointer from getenv may become invalid when the
    // variable is changed on the next line.
    saved_home_ = old ? std::optional<std::string>(old) : std::nullopt;
    test::SetEnvVar("CORVEL_HOME", home_.string().c_str());
    cv_path_ = home_ / ".corvel" / "config.json";
    cf_path_ = home_ / ".corvel" / ".cf" / "config.json";
  }
  void TearDown() override {
    if (saved_home_)
      test::SetEnvVar("CORVEL_HOME", saved_home_->c_str());
    else
      test::SetEnvVar("CORVEL_HOME", nullptr);
    fs::remove_all(home_);
  }

  std::shared_ptr<ReadWriter> Open() { return NewCoreConfig(); }

  fs::path home_, cv_path_, cf_path_;
  std::optional<std::string> saved_home_;
};

TEST_F(CoreConfigTest, NothingIsReadBeforeTheFirstQuestion) {
  auto config = Open();
  // Creating the object alone must not even make the directory.
  EXPECT_FALSE(fs::exists(home_ / ".corvel"));
}

TEST_F(CoreConfigTest, MissingFilesAreCreatedWithDefaults) {
  auto config = Open();
  EXPECT_FALSE(config->Load());
  EXPECT_EQ(config->Locale(), "");
  EXPECT_FALSE(config->IsLoggedIn());

  EXPECT_EQ(ReadFile(cv_path_.string()), R"({
  "ConsoleEndpoint": "",
  "Region": "",
  "RegionID": "",
  "RegionType": "",
  "IAMID": "",
  "IAMToken": "",
  "IAMRefreshToken": "",
  "Account": {
    "GUID": "",
    "Name": "",
    "Owner": ""
  },
  "ResourceGroup": {
    "GUID": "",
    "Name": "",
    "State": "",
    "Default": false,
    "QuotaID": ""
  },
  "PluginRepos": [
    {
      "Name": "Corvel",
      "URL": "https://plugins.cloud.nuvari.com"
    }
  ],
  "Locale": "",
  "Trace": "",
  "ColorEnabled": "",
  "HTTPTimeout": 0,
  "CLIInfoEndpoint": "",
  "CheckCLIVersionDisabled": false,
  "UsageStatsDisabled": false
})");
  if (test::PosixFiles()) {
    EXPECT_EQ(Mode(cv_path_.string()), 0600u);
    EXPECT_EQ(Mode(cf_path_.parent_path().string()), 0700u);
  }

  Json cf = Json::parse(ReadFile(cf_path_.string()));
  std::vector<std::string> keys;
  for (auto it = cf.begin(); it != cf.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ConfigVersion",
                                            "Target",
                                            "APIVersion",
                                            "AuthorizationEndpoint",
                                            "LoggregatorEndpoint",
                                            "DopplerEndpoint",
                                            "UaaEndpoint",
                                            "RoutingAPIEndpoint",
                                            "AccessToken",
                                            "RefreshToken",
                                            "UAAOAuthClient",
                                            "UAAOAuthClientSecret",
                                            "SSHOAuthClient",
                                            "OrganizationFields",
                                            "SpaceFields",
                                            "SSLDisabled",
                                            "AsyncTimeout",
                                            "Trace",
                                            "ColorEnabled",
                                            "Locale",
                                            "PluginRepos",
                                            "MinCLIVersion",
                                            "MinRecommendedCLIVersion"}));
  EXPECT_EQ(cf["ConfigVersion"], 3);
  EXPECT_EQ(cf["UAAOAuthClient"], "cf");
  EXPECT_EQ(cf["UAAOAuthClientSecret"], "");
  EXPECT_EQ(cf["PluginRepos"],
            Json::parse(R"([{"Name":"CF-Community","URL":"https://plugins.cloudfoundry.org"}])"));
  // The empty quota GUID is left out.
  EXPECT_EQ(cf["OrganizationFields"]["QuotaDefinition"].dump(),
            R"({"name":"","memory_limit":0,"instance_memory_limit":0,"total_routes":0,)"
            R"("total_services":0,"non_basic_services_allowed":false,"app_instance_limit":0})");
  if (test::PosixFiles()) {
    EXPECT_EQ(Mode(cf_path_.string()), 0600u);
  }
}

TEST_F(CoreConfigTest, ReadsStoredValuesAndKeepsDefaultsForMissingKeys) {
  WriteFile(cf_path_.string(), R"({"ConfigVersion": 3, "Target": "https://api.example.test",
    "APIVersion": "2.1", "AccessToken": "bearer x", "SSLDisabled": true,
    "OrganizationFields": {"GUID": "o1", "Name": "org",
      "QuotaDefinition": {"guid": "q", "memory_limit": 1024}},
    "SpaceFields": {"GUID": "s1", "Name": ""}, "Unknown": [1, 2]})");
  WriteFile(cv_path_.string(), R"({"Region": "us-south", "RegionID": "nuvari:yp:us-south",
    "RegionType": "public", "Account": {"GUID": "acc", "Name": "Ada's"},
    "ResourceGroup": {"GUID": "g", "Name": "default", "Default": true},
    "PluginRepos": [{"Name": "Corvel", "URL": "https://repo.example.test"}],
    "HTTPTimeout": 30, "CheckCLIVersionDisabled": true, "Trace": "/tmp/t.log"})");
  auto config = Open();
  EXPECT_FALSE(config->Load());
  EXPECT_EQ(config->APIEndpoint(), "https://api.example.test");
  EXPECT_TRUE(config->HasAPIEndpoint());
  EXPECT_TRUE(config->IsLoggedIn());
  EXPECT_TRUE(config->IsSSLDisabled());
  EXPECT_TRUE(config->HasOrganization());
  EXPECT_EQ(config->OrganizationFields().QuotaDefinition.MemoryLimit, 1024);
  EXPECT_FALSE(config->HasSpace());
  auto region = config->Region();
  EXPECT_EQ(region.ID, "nuvari:yp:us-south");
  EXPECT_EQ(region.Name, "us-south");
  EXPECT_EQ(region.Type, "public");
  EXPECT_EQ(config->CloudName(), "corvel");
  EXPECT_EQ(config->CloudType(), "public");
  EXPECT_EQ(config->Account().GUID, "acc");
  EXPECT_EQ(config->Account().Name, "Ada's");
  EXPECT_EQ(config->ResourceGroup().Name, "default");
  EXPECT_TRUE(config->ResourceGroup().Default);
  EXPECT_EQ(config->HTTPTimeout(), 30);
  EXPECT_TRUE(config->CheckCLIVersionDisabled());
  EXPECT_EQ(config->Trace(), "/tmp/t.log");
}

TEST_F(CoreConfigTest, OtherConfigVersionReadsAsEmptyAndFileIsKept) {
  const std::string v2 =
      R"({"ConfigVersion": 2, "Target": "https://api.example.test", "APIVersion": "2",
          "AccessToken": "bearer a", "RefreshToken": "r", "UAAOAuthClient": "other"})";
  WriteFile(cf_path_.string(), v2);
  auto config = Open();
  EXPECT_EQ(config->APIEndpoint(), "");
  EXPECT_FALSE(config->HasAPIEndpoint());
  EXPECT_EQ(config->UAAToken(), "");
  EXPECT_EQ(config->UAARefreshToken(), "");
  EXPECT_FALSE(config->IsLoggedIn());
  EXPECT_FALSE(config->Load());
  EXPECT_EQ(ReadFile(cf_path_.string()), v2);
}

TEST_F(CoreConfigTest, InvalidFileIsReportedAndNeverOverwritten) {
  struct Case {
    const char* name;
    std::string text;
    std::string message_part;
  } cases[] = {
      {"not json", "{\"IAMToken\": \"Bearer x\",", "is not valid JSON: syntax error"},
      {"empty", "", "is not valid JSON: syntax error"},
      {"nested", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "is not usable JSON: nested deeper than 512 levels"},
      {"not an object", "[1]", "expected object"},
      {"wrong type", R"({"HTTPTimeout": "30"})", "\"HTTPTimeout\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(cv_path_.string(), c.text);
    auto config = Open();
    EXPECT_EQ(config->IAMToken(), "");
    MaybeError err = config->Load();
    ASSERT_TRUE(err);
    EXPECT_NE(err->message.find(c.message_part), std::string::npos) << err->message;
    EXPECT_EQ(err->message.find("[json.exception"), std::string::npos) << err->message;
    MaybeError save = config->SetRenewedTokens("Bearer new", "r", "bearer u", "u");
    ASSERT_TRUE(save);
    EXPECT_NE(save->message.find("not saving"), std::string::npos) << save->message;
    EXPECT_EQ(ReadFile(cv_path_.string()), c.text);
  }
}

TEST_F(CoreConfigTest, FilesThatAreNotRegularAreRefusedWithoutWaiting) {
  if (!test::PosixFiles()) GTEST_SKIP() << "Windows has no FIFOs in its file system";
  fs::create_directories(cf_path_.parent_path());
  ASSERT_EQ(test::MakeFifo(cf_path_.string()), 0);
  auto config = Open();
  EXPECT_EQ(config->APIEndpoint(), "");
  MaybeError err = config->Load();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, cf_path_.string() + " is not a regular file");
  EXPECT_EQ(fs::status(cf_path_).type(), fs::file_type::fifo);
}

TEST_F(CoreConfigTest, RenewedTokensRewriteTheRightFile) {
  WriteFile(cv_path_.string(), R"({"RegionID": "nuvari:ys1:eu-de", "Locale": "fr_FR"})");
  {
    auto config = Open();
    ASSERT_FALSE(config->SetRenewedTokens("Bearer iam", "iam-refresh", "bearer uaa", "x"));
    ASSERT_FALSE(config->SetRenewedUAATokens("bearer uaa", "uaa-refresh"));
  }
  Json cv = Json::parse(ReadFile(cv_path_.string()));
  Json cf = Json::parse(ReadFile(cf_path_.string()));
  EXPECT_EQ(cv["IAMToken"], "Bearer iam");
  EXPECT_EQ(cv["IAMRefreshToken"], "iam-refresh");
  EXPECT_EQ(cv["RegionID"], "nuvari:ys1:eu-de");
  EXPECT_EQ(cv["Locale"], "fr_FR");
  EXPECT_FALSE(cv.contains("AccessToken"));
  EXPECT_EQ(cf["AccessToken"], "bearer uaa");
  EXPECT_EQ(cf["RefreshToken"], "uaa-refresh");
  EXPECT_EQ(cf["ConfigVersion"], 3);
  EXPECT_FALSE(cf.contains("IAMToken"));

  auto reread = Open();
  EXPECT_EQ(reread->CloudName(), "staging");
  EXPECT_EQ(reread->UAARefreshToken(), "uaa-refresh");
}

TEST_F(CoreConfigTest, FailedSaveIsReportedAndOldFileKept) {
  WriteFile(cv_path_.string(), R"({"IAMToken": "Bearer old"})");
  auto config = Open();
  EXPECT_EQ(config->IAMToken(), "Bearer old");
  SetWriteFileFaultForTesting([](const std::string& step) -> MaybeError {
    if (step == "rename") return MakeError("no space left on device");
    return std::nullopt;
  });
  MaybeError err = config->SetRenewedTokens("Bearer new", "r", "bearer u", "u");
  SetWriteFileFaultForTesting(nullptr);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "no space left on device");
  EXPECT_EQ(ReadFile(cv_path_.string()), R"({"IAMToken": "Bearer old"})");
}

// Both files with every key filled, in file order: decoding and encoding again gives the
// same text, which checks each key's spelling, kind and position both ways.
TEST(ConfigFileRecords, RoundTripEveryKeyInOrder) {
  // No value equals its default where that can be avoided, so a key that is forgotten in either
  // direction changes the text.
  const std::string cv =
      R"({"ConsoleEndpoint":"c","Region":"us-south","RegionID":"nuvari:yp:us-south",)"
      R"("RegionType":"public","IAMID":"i","IAMToken":"t","IAMRefreshToken":"r",)"
      R"("Account":{"GUID":"a","Name":"n","Owner":"o"},"ResourceGroup":{"GUID":"g",)"
      R"("Name":"default","State":"ACTIVE","Default":true,"QuotaID":"q"},)"
      R"("PluginRepos":[{"Name":"Corvel","URL":"https://r"}],"Locale":"en_US","Trace":"true",)"
      R"("ColorEnabled":"false","HTTPTimeout":30,"CLIInfoEndpoint":"e",)"
      R"("CheckCLIVersionDisabled":true,"UsageStatsDisabled":true})";
  CVConfigData cv_data;
  ASSERT_FALSE(FromJson(Json::parse(cv), &cv_data));
  EXPECT_EQ(EncodeJSON(ToJson(cv_data)), cv);

  // AsyncTimeout is the largest unsigned 64-bit number, which a signed or floating-point field
  // could not give back unchanged. The quota limits include -1, so those fields must be signed.
  const std::string cf =
      R"({"ConfigVersion":3,"Target":"t","APIVersion":"2","AuthorizationEndpoint":"a",)"
      R"("LoggregatorEndpoint":"l","DopplerEndpoint":"d","UaaEndpoint":"u",)"
      R"("RoutingAPIEndpoint":"r","AccessToken":"x","RefreshToken":"y","UAAOAuthClient":"cf",)"
      R"("UAAOAuthClientSecret":"","SSHOAuthClient":"ssh","OrganizationFields":{"GUID":"o",)"
      R"("Name":"org","QuotaDefinition":{"guid":"q","name":"default","memory_limit":10240,)"
      R"("instance_memory_limit":-1,"total_routes":1000,"total_services":100,)"
      R"("non_basic_services_allowed":true,"app_instance_limit":-1}},"SpaceFields":{)"
      R"("GUID":"s","Name":"dev","AllowSSH":true},"SSLDisabled":true,)"
      R"("AsyncTimeout":18446744073709551615,"Trace":"","ColorEnabled":"","Locale":"",)"
      R"("PluginRepos":[],"MinCLIVersion":"6","MinRecommendedCLIVersion":"6.1"})";
  CFConfigData cf_data;
  ASSERT_FALSE(FromJson(Json::parse(cf), &cf_data));
  EXPECT_EQ(EncodeJSON(ToJson(cf_data)), cf);

  // An empty quota GUID is left out and an empty repository list is [], not null.
  const std::string fresh = EncodeJSON(ToJson(NewCFConfigData()));
  EXPECT_NE(fresh.find(R"("QuotaDefinition":{"name":"",)"), std::string::npos) << fresh;
  // A new record has no repositories of its own, although the file created on first use lists one.
  // The default entry is thus added outside NewCFConfigData.
  EXPECT_NE(fresh.find(R"("PluginRepos":[],)"), std::string::npos) << fresh;
}

// A member of the wrong kind names its key; the record is left as it was.
TEST(ConfigFileRecords, WrongKindsNameTheKeyAndKeepTheRecord) {
  // The message names the innermost key, so a bad name inside "Account" is reported as "Name".
  // When several members are wrong, the first in record order is reported: "IAMID" comes before
  // "Trace". 3000000000 is a whole number but exceeds 2147483647, so it is reported as out of
  // range.
  struct Case {
    const char* json;
    const char* want;
  } cases[] = {
      {R"({"HTTPTimeout":"30"})",
       R"(cannot decode "HTTPTimeout": expected whole number, got string)"},
      {R"({"HTTPTimeout":3000000000})",
       R"(cannot decode "HTTPTimeout": expected whole number in range, got number)"},
      {R"({"Account":"a"})", R"(cannot decode "Account": expected object, got string)"},
      {R"({"Account":{"Name":1}})", R"(cannot decode "Name": expected string, got number)"},
      {R"({"ResourceGroup":{"Default":"yes"}})",
       R"(cannot decode "Default": expected boolean, got string)"},
      {R"({"PluginRepos":{}})", R"(cannot decode "PluginRepos": expected array, got object)"},
      {R"({"PluginRepos":[{"Name":"a"},3]})",
       R"(cannot decode an entry of "PluginRepos": expected object, got number)"},
      {R"({"Region":"x","IAMID":false,"Trace":1})",
       R"(cannot decode "IAMID": expected string, got boolean)"},
  };
  for (const auto& c : cases) {
    CVConfigData data;
    // The last table entry brings a valid Region before the wrong member. If decoding wrote
    // straight into the record, "kept" would be replaced by "x" before the error was found.
    data.Region = "kept";
    data.PluginRepos = DefaultCVPluginRepos();
    MaybeError err = FromJson(Json::parse(c.json), &data);
    ASSERT_TRUE(err) << c.json;
    EXPECT_EQ(err->message, c.want);
    EXPECT_EQ(data.Region, "kept");
    // The default list has one entry, and the case with two entries fails at its second one. A
    // size of 1 shows that the list was not cleared or partly refilled.
    EXPECT_EQ(data.PluginRepos.size(), 1u);
  }

  CFConfigData cf;
  MaybeError err = FromJson(
      Json::parse(R"({"OrganizationFields":{"QuotaDefinition":{"memory_limit":1.5}}})"), &cf);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, R"(cannot decode "memory_limit": expected whole number, got number)");
  // An unsigned field gets its own wording, since -1 is whole and would wrap around to a huge
  // value if it were converted.
  err = FromJson(Json::parse(R"({"AsyncTimeout":-1})"), &cf);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message,
            R"(cannot decode "AsyncTimeout": expected non-negative whole number, got number)");
}

// An ID needs exactly three parts separated by colons, otherwise the name is empty. For "nuvari"
// the second part decides, with case respected: "yp" gives corvel, "ys" and "ys1" give staging,
// others give nothing. With another first part, that part itself is the name, so "other:x:y" gives
// "other" and "::" gives an empty text.
TEST(CloudNameOf, RegionIdentifiers) {
  struct Case {
    const char* id;
    const char* want;
  } cases[] = {
      {"nuvari:yp:us-south", "corvel"},
      {"nuvari:ys1:eu-gb", "staging"},
      {"nuvari:ys:eu-gb", "staging"},
      {"nuvari:yx:eu-gb", ""},
      {"nuvari:YP:x", ""},
      {"other:x:y", "other"},
      {"nuvari:yp", ""},
      {"a:b:c:d", ""},
      {"", ""},
      {"::", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CloudNameOf(c.id), c.want) << c.id;
}

TEST_F(CoreConfigTest, TokenFacts) {
  // Claims chosen so that the encoded segment uses "-" and "_" and needs padding restored.
  const std::string iam_claims =
      R"({"iam_id":"IBMid->?>?","account":{"bss":"b55","ims":"1234567"},"x":"~~~"})";
  const std::string uaa_claims =
      R"({"user_name":"ada@example.test","email":"ada@example.test","user_id":"u-1?"})";
  ASSERT_NE(Base64URL(iam_claims).find_first_of("-_"), std::string::npos);
  ASSERT_NE(Base64URL(iam_claims).size() % 4, 0u);
  WriteFile(cv_path_.string(), Json{{"IAMToken", "Bearer " + Jwt(iam_claims)}}.dump());
  WriteFile(cf_path_.string(),
            Json{{"ConfigVersion", 3}, {"AccessToken", "bearer " + Jwt(uaa_claims)}}.dump());
  auto config = Open();
  EXPECT_EQ(config->IMSAccountID(), "1234567");
  EXPECT_EQ(config->Username(), "ada@example.test");
  EXPECT_EQ(config->UserEmail(), "ada@example.test");
  EXPECT_EQ(config->UserGUID(), "u-1?");
}

// A token that cannot be read gives an empty text and no error. The form expected is one word, a
// single blank and three parts separated by dots, the middle one being base64url text of a JSON
// object.
TEST(TokenClaim, MalformedTokensGiveEmptyFacts) {
  const std::string jwt = Jwt(R"({"iam_id":"id","account":{"ims":7}})");
  struct Case {
    const char* name;
    std::string token;
  } cases[] = {
      {"no blank", jwt},
      {"two parts", "Bearer a." + Base64URL(R"({"iam_id":"id"})")},
      {"not base64", "Bearer a.!!!!.c"},
      {"remainder one", "Bearer a.abcde.c"},
      {"not json", "Bearer a." + Base64URL("iam_id") + ".c"},
      {"double blank", "Bearer  " + jwt},
      {"empty", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TokenClaim(c.token, {"iam_id"}), "") << c.name;
  // The same token with a correct prefix works, so the failures above come from the shape of the
  // text and not from its claims.
  EXPECT_EQ(TokenClaim("Bearer " + jwt, {"iam_id"}), "id");
  // The keys are followed inwards one by one. The path exists but ends at the number 7, which is
  // not turned into "7".
  EXPECT_EQ(TokenClaim("Bearer " + jwt, {"account", "ims"}), "");  // not a text
}

// Encoded text comes in groups of four, and a token leaves out the "=" signs that fill the last
// group. Two characters in the last group stand for one byte and three for two bytes, as "YQ" and
// "YWI" show.
TEST(DecodeBase64URLSegment, RestoresPadding) {
  std::string out;
  ASSERT_TRUE(DecodeBase64URLSegment("YQ", &out));
  EXPECT_EQ(out, "a");
  ASSERT_TRUE(DecodeBase64URLSegment("YWI", &out));
  EXPECT_EQ(out, "ab");
  ASSERT_TRUE(DecodeBase64URLSegment("YWJj", &out));
  EXPECT_EQ(out, "abc");
  // The characters stand for 62, 63 and 60, in bits 111110 111111 111100. The first sixteen bits
  // are the bytes fb and ff, and the last two are filler.
  ASSERT_TRUE(DecodeBase64URLSegment("-_8", &out));
  EXPECT_EQ(out, "\xfb\xff");
  // "+" and "/" have the same values in the standard alphabet but are refused here.
  EXPECT_FALSE(DecodeBase64URLSegment("+/8", &out));  // standard alphabet
  // One character carries six bits, too few for a byte.
  EXPECT_FALSE(DecodeBase64URLSegment("Y", &out));
}

}  // namespace
}  // namespace tq::sdk::configuration::core_config
