#include "sdk/plugin/plugin_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <thread>

#include "sdk/configuration/atomic_file.h"
#include "sdk/configuration/file_util.h"
#include "sdk/plugin/command_stop.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace tq::sdk::plugin {
namespace {

using test::Mode;
using test::ReadFile;

namespace fs = std::filesystem;

class PluginConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeTempDir("tq-plugin-config");
    dir_ = root_ / "plugins" / "tessaro";
    file_ = dir_.string() + "/config.json";  // as the store names it
  }
  void TearDown() override {
    configuration::SetWriteFileFaultForTesting(nullptr);
    fs::remove_all(root_);
  }

  // A store over a file holding `text`.
  std::shared_ptr<PluginConfig> StoreWith(const std::string& text) {
    fs::create_directories(dir_);
    std::ofstream(file_, std::ios::binary) << text;
    return NewPluginConfig(dir_.string());
  }

  fs::path root_, dir_, file_;
};

TEST_F(PluginConfigTest, FirstUseCreatesEmptyObjectOwnerOnly) {
  auto store = NewPluginConfig(dir_.string());
  EXPECT_FALSE(fs::exists(file_));  // nothing read at construction
  EXPECT_FALSE(store->Get("region").has_value());
  EXPECT_EQ(ReadFile(file_.string()), "{}");
  if (test::PosixFiles()) {
    EXPECT_EQ(Mode(file_.string()), 0600u);
    EXPECT_EQ(Mode(dir_.string()), 0700u);
  }
}

TEST_F(PluginConfigTest, SetWritesThroughSortedIndentedAndEscaped) {
  auto store = NewPluginConfig(dir_.string());
  ASSERT_FALSE(store->Set("api-version", "v1"));
  std::string v;
  ASSERT_FALSE(store->GetString("api-version", &v));
  EXPECT_EQ(v, "v1");
  EXPECT_EQ(ReadFile(file_.string()), "{\n  \"api-version\": \"v1\"\n}");

  ASSERT_FALSE(store->Set("user-messages", "[{\"text\":\"<b> & </b>\"}]"));
  ASSERT_FALSE(store->Set("b", Json::parse(R"({"z": 1, "a": [true, null]})")));
  EXPECT_EQ(ReadFile(file_.string()), R"({
  "api-version": "v1",
  "b": {
    "a": [
      true,
      null
    ],
    "z": 1
  },
  "user-messages": "[{\"text\":\"\u003cb\u003e \u0026 \u003c/b\u003e\"}]"
})");

  ASSERT_FALSE(store->Erase("b"));
  ASSERT_FALSE(store->Erase("never-stored"));
  auto reread = NewPluginConfig(dir_.string());
  EXPECT_FALSE(reread->Exists("b"));
  EXPECT_TRUE(reread->Exists("api-version"));
}

TEST_F(PluginConfigTest, NumbersKeepTheirFormAcrossLoadAndSave) {
  auto store = StoreWith(R"({"whole": 2, "half": 0.5, "float": 2.0, "big": 12345678901234567})");
  ASSERT_FALSE(store->Set("x", true));
  EXPECT_EQ(ReadFile(file_.string()), R"({
  "big": 12345678901234567,
  "float": 2,
  "half": 0.5,
  "whole": 2,
  "x": true
})");
}

TEST_F(PluginConfigTest, ExistsAndDefaultsTreatNullAsAbsent) {
  auto store = StoreWith(R"({"nothing": null, "zero": 0})");
  EXPECT_FALSE(store->Exists("nothing"));
  EXPECT_FALSE(store->Exists("missing"));
  EXPECT_TRUE(store->Exists("zero"));
  ASSERT_TRUE(store->Get("nothing").has_value());  // the entry is there, holding null
  EXPECT_EQ(store->GetWithDefault("nothing", "d"), "d");
  EXPECT_EQ(store->GetWithDefault("zero", "d"), 0);
  int i = -1;
  EXPECT_FALSE(store->GetIntWithDefault("nothing", 5, &i));
  EXPECT_EQ(i, 5);
  EXPECT_FALSE(store->GetIntWithDefault("missing", 6, &i));
  EXPECT_EQ(i, 6);
  std::string s = "x";
  EXPECT_FALSE(store->GetString("missing", &s));
  EXPECT_EQ(s, "");
}

// One stored value read by one reader: the text form of the result, or (with `fails`)
// the expected type named in the type error.
struct Conversion {
  std::string stored;
  std::string want;
  bool fails = false;
};

Conversion Fails(std::string stored, std::string expected_type) {
  return Conversion{std::move(stored), std::move(expected_type), true};
}

std::string Describe(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + "]";
}

using Reader = std::function<MaybeError(PluginConfig&, std::string*)>;

class PluginConfigConversionTest : public PluginConfigTest {
 protected:
  void Check(const std::vector<Conversion>& cases, const Reader& read) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.stored);
      auto store = StoreWith(R"({"k": )" + c.stored + "}");
      std::string got;
      MaybeError err = read(*store, &got);
      if (!c.fails) {
        EXPECT_FALSE(err) << err->message;
        EXPECT_EQ(got, c.want);
      } else {
        ASSERT_TRUE(err);
        EXPECT_EQ(err->kind, ErrorKind::kConfigType);
        EXPECT_EQ(err->message, "plugin config: invalid type of value for key 'k', expected type " +
                                    c.want + ", but got " +
                                    PluginConfigTypeName(Json::parse(c.stored)));
      }
    }
  }
};

TEST_F(PluginConfigConversionTest, GetString) {
  Check({{R"("x")", "x"},
         {"true", "true"},
         {"false", "false"},
         {"2", "2"},
         {"-3", "-3"},
         {"2.0", "2"},
         {"0.5", "0.5"},
         {"1e21", "1000000000000000000000"},
         {"1e-7", "0.0000001"},
         Fails("[1]", "string"),
         Fails("{}", "string")},
        [](PluginConfig& s, std::string* out) { return s.GetString("k", out); });
}

TEST_F(PluginConfigConversionTest, GetBool) {
  std::vector<Conversion> cases = {{"true", "true"},           {"false", "false"},
                                   Fails("1", "bool"),         Fails(R"("yes")", "bool"),
                                   Fails(R"("tRUE")", "bool"), Fails(R"("")", "bool"),
                                   Fails("[]", "bool")};
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"})
    cases.push_back({std::string("\"") + t + "\"", "true"});
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"})
    cases.push_back({std::string("\"") + f + "\"", "false"});
  Check(cases, [](PluginConfig& s, std::string* out) {
    bool b = true;
    auto err = s.GetBool("k", &b);
    *out = b ? "true" : "false";
    return err;
  });
}

TEST_F(PluginConfigConversionTest, GetInt) {
  Check({{"2", "2"},
         {"2.9", "2"},
         {"-2.9", "-2"},
         {R"("0x10")", "16"},
         {R"("0X1f")", "31"},
         {R"("010")", "8"},
         {R"("-010")", "-8"},
         {R"("+7")", "7"},
         {R"("0")", "0"},
         {R"("-0x10")", "-16"},
         {R"("2147483647")", "2147483647"},
         {R"("-2147483648")", "-2147483648"},
         Fails(R"("2147483648")", "int"),
         Fails(R"("08")", "int"),
         Fails(R"("0x")", "int"),
         Fails(R"("1.5")", "int"),
         Fails(R"(" 1")", "int"),
         Fails(R"("")", "int"),
         Fails("3e10", "int"),
         Fails("true", "int"),
         Fails("{}", "int")},
        [](PluginConfig& s, std::string* out) {
          int i = 0;
          auto err = s.GetInt("k", &i);
          *out = std::to_string(i);
          return err;
        });
}

TEST_F(PluginConfigConversionTest, GetFloat) {
  Check({{"2", "2"},
         {"0.5", "0.5"},
         {R"("1.5e3")", "1500"},
         {R"("-.5")", "-0.5"},
         {R"("+2.")", "2"},
         Fails(R"("abc")", "float64"),
         Fails(R"("inf")", "float64"),
         Fails(R"("1e400")", "float64"),
         Fails(R"("0x10")", "float64"),
         Fails("false", "float64")},
        [](PluginConfig& s, std::string* out) {
          double d = 0;
          auto err = s.GetFloat("k", &d);
          *out = FormatJSONNumber(d);
          return err;
        });
}

TEST_F(PluginConfigConversionTest, Lists) {
  Check({{R"(["a", 1, true, 0.5, null])", "[a,1,true,0.5,]"},
         Fails(R"(["a", {}])", "[]string"),
         Fails(R"("a")", "[]string")},
        [](PluginConfig& s, std::string* out) {
          std::vector<std::string> v = {"stale"};
          auto err = s.GetStringSlice("k", &v);
          *out = Describe(v);
          return err;
        });
  Check({{R"([1, "0x2", 3.7])", "[1,2,3]"}, Fails(R"([1, "x"])", "[]int"), Fails("{}", "[]int")},
        [](PluginConfig& s, std::string* out) {
          std::vector<int> v = {42};
          auto err = s.GetIntSlice("k", &v);
          std::vector<std::string> t;
          for (int i : v) t.push_back(std::to_string(i));
          *out = Describe(t);
          return err;
        });
  Check({{R"([1, "2.5"])", "[1,2.5]"}, Fails(R"([true])", "[]float64")},
        [](PluginConfig& s, std::string* out) {
          std::vector<double> v;
          auto err = s.GetFloatSlice("k", &v);
          std::vector<std::string> t;
          for (double d : v) t.push_back(FormatJSONNumber(d));
          *out = Describe(t);
          return err;
        });
}

TEST_F(PluginConfigConversionTest, Maps) {
  Check({{R"({"b": 1, "a": [1]})", "a=[1],b=1"}, Fails("[]", "map[string]interface {}")},
        [](PluginConfig& s, std::string* out) {
          std::map<std::string, Json> m;
          auto err = s.GetStringMap("k", &m);
          for (const auto& [k, v] : m) *out += (out->empty() ? "" : ",") + k + "=" + v.dump();
          return err;
        });
  Check({{R"({"a": 1, "b": "x", "c": false})", "a=1,b=x,c=false"},
         Fails(R"({"a": "x", "b": [1]})", "map[string]string"),
         Fails(R"("x")", "map[string]string")},
        [](PluginConfig& s, std::string* out) {
          std::map<std::string, std::string> m;
          auto err = s.GetStringMapString("k", &m);
          for (const auto& [k, v] : m) *out += (out->empty() ? "" : ",") + k + "=" + v;
          return err;
        });
}

TEST_F(PluginConfigTest, TypeErrorNamesBothTypesAndKeepsDefault) {
  auto store = StoreWith(R"({"flag": true, "list": ["a", {}], "obj": {"a": 1}, "n": 1})");
  int i = -1;
  auto err = store->GetIntWithDefault("flag", 9, &i);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kConfigType);
  EXPECT_EQ(err->message,
            "plugin config: invalid type of value for key 'flag', expected type int, but got bool");
  EXPECT_EQ(i, 9);
  std::vector<std::string> list = {"stale"};
  err = store->GetStringSlice("list", &list);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message,
            "plugin config: invalid type of value for key 'list', expected type []string, but got "
            "[]interface {}");
  EXPECT_TRUE(list.empty());
  bool b = true;
  err = store->GetBoolWithDefault("obj", true, &b);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message,
            "plugin config: invalid type of value for key 'obj', expected type bool, but got "
            "map[string]interface {}");
  EXPECT_TRUE(b);
  err = store->GetBool("n", &b);
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("but got float64"), std::string::npos);

  PluginConfigTypeError typed{"k", "string", Json::array()};
  EXPECT_EQ(typed.Message(),
            "plugin config: invalid type of value for key 'k', expected type string, but got "
            "[]interface {}");
}

TEST_F(PluginConfigTest, BadFileIsTheLoadErrorAndIsLeftAlone) {
  for (const std::string& text :
       {std::string("{\"region\": "), std::string("[]"), std::string("null"), std::string("")}) {
    SCOPED_TRACE(text);
    auto store = StoreWith(text);
    MaybeError err = store->Load();
    ASSERT_TRUE(err);
    EXPECT_FALSE(err->message.empty());
    EXPECT_EQ(err->message.find("[json.exception"), std::string::npos) << err->message;
    EXPECT_FALSE(store->Get("region"));
    MaybeError set = store->Set("region", "us-south");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->message, err->message);
    EXPECT_TRUE(store->Erase("region"));
    EXPECT_EQ(ReadFile(file_.string()), text);
  }
}

TEST_F(PluginConfigTest, SaveErrorIsReportedAndOldFileKept) {
  auto store = StoreWith(R"({"region": "us-south"})");
  configuration::SetWriteFileFaultForTesting([](const std::string& step) -> MaybeError {
    if (step == "rename") return MakeError("disk full");
    return std::nullopt;
  });
  auto err = store->Set("region", "eu-de");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Unable to save plugin config: disk full");
  EXPECT_EQ(ReadFile(file_.string()), R"({"region": "us-south"})");
  std::string region;
  ASSERT_FALSE(store->GetString("region", &region));
  EXPECT_EQ(region, "eu-de");  // the in-memory change stays
  err = store->Erase("region");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Unable to save plugin config: disk full");
}

TEST_F(PluginConfigTest, SettingTheValueTheFileHoldsWritesNothing) {
  auto store = StoreWith(R"({"n": 2, "region": "us-south"})");
  int writes = 0;
  bool fail = false;
  configuration::SetWriteFileFaultForTesting([&](const std::string& step) -> MaybeError {
    if (step == "write") ++writes;
    if (fail) return MakeError("disk full");
    return std::nullopt;
  });
  ASSERT_FALSE(store->Set("region", "us-south"));
  ASSERT_FALSE(store->Set("n", 2));
  EXPECT_EQ(writes, 0);
  // Same number, other form: the file would change.
  ASSERT_FALSE(store->Set("n", 2.5));
  EXPECT_EQ(writes, 1);
  // After a failed save the file lags behind, so the same value is written again.
  fail = true;
  EXPECT_TRUE(store->Set("region", "eu-de"));
  fail = false;
  ASSERT_FALSE(store->Set("region", "eu-de"));
  EXPECT_EQ(writes, 3);
  EXPECT_NE(ReadFile(file_.string()).find("eu-de"), std::string::npos);
}

TEST_F(PluginConfigTest, ConcurrentReadersAndWriters) {
  auto store = NewPluginConfig(dir_.string());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([store, t] {
      for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(store->Set("key-" + std::to_string(t), i));
        int v = -1;
        EXPECT_FALSE(store->GetInt("key-" + std::to_string(t), &v));
        EXPECT_EQ(v, i);
      }
    });
  }
  for (auto& th : threads) th.join();
  Json saved = Json::parse(ReadFile(file_.string()));
  EXPECT_EQ(saved, Json::parse(R"({"key-0": 9, "key-1": 9, "key-2": 9, "key-3": 9})"));
}

TEST_F(PluginConfigTest, TwoStoresOverOneFileKeepEachOthersChanges) {
  // Each stands for one process: both read the file before either writes.
  auto init = NewPluginConfig(dir_.string());
  auto clusters = NewPluginConfig(dir_.string());
  EXPECT_FALSE(init->Get("api-tq-endpoint"));
  EXPECT_FALSE(clusters->Get("user-messages"));
  ASSERT_FALSE(init->Set("api-tq-endpoint", "https://b.example"));
  ASSERT_FALSE(clusters->Set("user-messages", "[]"));
  ASSERT_FALSE(init->Erase("missing"));
  EXPECT_EQ(Json::parse(ReadFile(file_.string())),
            Json::parse(R"({"api-tq-endpoint": "https://b.example", "user-messages": "[]"})"));
  // A writer sees what it wrote over.
  EXPECT_EQ(clusters->Get("api-tq-endpoint"), Json("https://b.example"));

  // The same at once, from two threads with a store each.
  std::vector<std::thread> threads;
  for (const char* prefix : {"a-", "b-"}) {
    threads.emplace_back([this, prefix] {
      auto store = NewPluginConfig(dir_.string());
      for (int i = 0; i < 20; ++i) EXPECT_FALSE(store->Set(prefix + std::to_string(i), i));
    });
  }
  for (auto& th : threads) th.join();
  Json saved = Json::parse(ReadFile(file_.string()));
  for (const char* prefix : {"a-", "b-"})
    for (int i = 0; i < 20; ++i) EXPECT_EQ(saved[prefix + std::to_string(i)], i);
  EXPECT_EQ(saved["api-tq-endpoint"], "https://b.example");
}

TEST_F(PluginConfigTest, UnusableFilesAreRefusedAndKept) {
  // Messages name the file with one kind of separator.
  const std::string shown = configuration::ShownPath(file_.string());
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string message;
  } cases[] = {
      {"dangling symlink", [&] { fs::create_symlink(root_ / "gone.json", file_); },
       shown + " is a symbolic link to a file that does not exist"},
      {"fifo", [&] { ASSERT_EQ(test::MakeFifo(file_.string()), 0); },
       shown + " is not a regular file"},
      {"directory", [&] { fs::create_directory(file_); }, shown + " is not a regular file"},
      {"oversized",
       [&] { std::ofstream(file_) << "{\"a\":\"" << std::string(5 << 20, 'x') << "\"}"; },
       shown + " is larger than 4096 KiB"},
      {"nested",
       [&] {
         std::ofstream(file_) << "{\"a\":" << std::string(50000, '[') << std::string(50000, ']')
                              << "}";
       },
       shown + " is not usable JSON: nested deeper than 512 levels at byte 517"},
  };
  for (const Case& c : cases) {
    // Windows has no FIFOs in its file system, and MinGW's std::filesystem makes no links.
    const std::string_view name = c.name;
    if ((name == "fifo" || name == "dangling symlink") && !test::PosixFiles()) continue;
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make();
    const auto type = fs::symlink_status(file_).type();
    const std::string before = type == fs::file_type::regular ? ReadFile(file_.string()) : "";
    auto store = NewPluginConfig(dir_.string());
    MaybeError err = store->Load();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, c.message);
    EXPECT_TRUE(store->Set("region", "us-south"));
    EXPECT_EQ(fs::symlink_status(file_).type(), type);
    if (type == fs::file_type::regular) {
      EXPECT_EQ(ReadFile(file_.string()), before);
    }
  }
}

TEST_F(PluginConfigTest, StaleTemporaryFilesAreRemovedAtTheNextWrite) {
  auto store = StoreWith("{}");
  const fs::path stale = dir_ / ".config.json.tmp-aB3dE9";
  const fs::path young = dir_ / ".config.json.tmp-Zz9yX1";
  const fs::path other = dir_ / ".other.json.tmp-aB3dE9";
  for (const fs::path& p : {stale, young, other}) std::ofstream(p) << "{";
  ASSERT_NO_FATAL_FAILURE(test::Age(stale.string(), 120));
  ASSERT_NO_FATAL_FAILURE(test::Age(other.string(), 120));
  ASSERT_FALSE(store->Set("region", "eu-de"));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(young));  // may belong to a write still going on
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace
}  // namespace tq::sdk::plugin
