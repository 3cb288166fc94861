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
    // The fault hook is global and some tests install a lambda that refers to their local
    // variables, so it must be gone before the next test writes a file.
    configuration::SetWriteFileFaultForTesting(nullptr);
    fs::remove_all(root_);
  }

  // A store over a file holding `text`.
  std::shared_ptr<PluginConfig> StoreWith(const std::string& text) {
    test::WriteFile(file_.string(), text);
    return NewPluginConfig(dir_.string());
  }

  fs::path root_, dir_, file_;
};

TEST_F(PluginConfigTest, FirstUseCreatesEmptyObjectOwnerOnly) {
  auto store = NewPluginConfig(dir_.string());
  EXPECT_FALSE(fs::exists(file_));  // nothing read at construction
  // This first read creates the directories and the file, yet still reports the key as absent.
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
  ASSERT_FALSE(store->GetStringWithDefault("api-version", "", &v));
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
  EXPECT_FALSE(reread->Get("b"));
  EXPECT_TRUE(reread->Get("api-version"));
}

TEST_F(PluginConfigTest, NumbersKeepTheirFormAcrossLoadAndSave) {
  // 12345678901234567 lies above 2^53 and is odd, so a double cannot hold it: it survives only if
  // integers stay integers. 2.0 is saved as 2.
  auto store = StoreWith(R"({"whole": 2, "half": 0.5, "float": 2.0, "big": 12345678901234567})");
  // Adding a key forces a save, which rewrites the values loaded from the file along with the new
  // one.
  ASSERT_FALSE(store->Set("x", true));
  EXPECT_EQ(ReadFile(file_.string()), R"({
  "big": 12345678901234567,
  "float": 2,
  "half": 0.5,
  "whole": 2,
  "x": true
})");
}

TEST_F(PluginConfigTest, TextReadsTreatNullAsAbsent) {
  auto store = StoreWith(R"({"nothing": null, "zero": 0})");
  ASSERT_TRUE(store->Get("nothing").has_value());  // the entry is there, holding null
  EXPECT_FALSE(store->Get("missing").has_value());
  for (const char* key : {"nothing", "missing"}) {
    std::string s = "x";
    EXPECT_FALSE(store->GetStringWithDefault(key, "d", &s));
    EXPECT_EQ(s, "d") << key;
  }
  std::string s;
  EXPECT_FALSE(store->GetStringWithDefault("zero", "d", &s));
  EXPECT_EQ(s, "0");
}

// A stored value read as text: the text, or (with `fails`) a type error that keeps the
// default and names the stored value's type.
TEST_F(PluginConfigTest, TextReadsConvertScalarsAndRefuseListsAndObjects) {
  struct Case {
    std::string stored;
    std::string want;
    bool fails = false;
  } cases[] = {
      {R"("x")", "x"},
      {"true", "true"},
      {"false", "false"},
      {"2", "2"},
      {"-3", "-3"},
      {"2.0", "2"},
      {"0.5", "0.5"},
      {"1e21", "1000000000000000000000"},
      {"1e-7", "0.0000001"},
      {"[1]", "[]interface {}", true},
      {R"({"a": 1})", "map[string]interface {}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    auto store = StoreWith(R"({"k": )" + c.stored + "}");
    std::string got;
    MaybeError err = store->GetStringWithDefault("k", "default", &got);
    if (!c.fails) {
      EXPECT_FALSE(err) << err->message;
      EXPECT_EQ(got, c.want);
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(err->kind, ErrorKind::kConfigType);
      EXPECT_EQ(err->message,
                "plugin config: invalid type of value for key 'k', expected type string, but got " +
                    c.want);
      EXPECT_EQ(got, "default");
    }
  }
  EXPECT_EQ(PluginConfigTypeName(Json(true)), "bool");
  EXPECT_EQ(PluginConfigTypeName(Json(2)), "float64");
  EXPECT_EQ(PluginConfigTypeName(Json(nullptr)), "<nil>");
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
  ASSERT_FALSE(store->GetStringWithDefault("region", "", &region));
  EXPECT_EQ(region, "eu-de");  // the in-memory change stays
  err = store->Erase("region");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Unable to save plugin config: disk full");
}

TEST_F(PluginConfigTest, SettingTheValueTheFileHoldsWritesNothing) {
  auto store = StoreWith(R"({"n": 2, "region": "us-south"})");
  int writes = 0;
  bool fail = false;
  // Counts write attempts and, once fail is set, breaks them. The count goes up before the
  // failure, so a failed save is counted too.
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
  // One write for 2.5, one for the failed save of "eu-de" and one for its repetition.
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
        std::string v;
        EXPECT_FALSE(store->GetStringWithDefault("key-" + std::to_string(t), "", &v));
        EXPECT_EQ(v, std::to_string(i));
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
  // This store loaded the file before the endpoint was written. Its save must therefore take in
  // the file's present content, or the endpoint would be lost.
  ASSERT_FALSE(clusters->Set("user-messages", "[]"));
  // The first store has not seen "user-messages" yet, so an erase that saved its old copy would
  // drop that key.
  ASSERT_FALSE(init->Erase("missing"));
  EXPECT_EQ(Json::parse(ReadFile(file_.string())),
            Json::parse(R"({"api-tq-endpoint": "https://b.example", "user-messages": "[]"})"));
  // A writer sees what it wrote over.
  EXPECT_EQ(clusters->Get("api-tq-endpoint"), Json("https://b.example"));

  // The same at once, from two threads with a store each.
  std::vector<std::thread> threads;
  for (const char* prefix : {"a-", "b-"}) {
    threads.emplace_back([this, prefix] {
      // With a store for each thread, a lock inside one store object could not keep them apart.
      // The read, change and save must exclude each other across stores for all 40 keys to
      // survive.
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
  // Three leftovers that differ in one respect each: this one is old and belongs to config.json,
  // the next is equally named but new, and the third is old but belongs to another file.
  const fs::path stale = dir_ / ".config.json.tmp-aB3dE9";
  const fs::path young = dir_ / ".config.json.tmp-Zz9yX1";
  const fs::path other = dir_ / ".other.json.tmp-aB3dE9";
  for (const fs::path& p : {stale, young, other}) std::ofstream(p) << "{";
  ASSERT_NO_FATAL_FAILURE(test::Age(stale.string(), 120));
  ASSERT_NO_FATAL_FAILURE(test::Age(other.string(), 120));
  ASSERT_FALSE(store->Set("region", "eu-de"));
  // Removal needs both the name pattern of this store's own file and sufficient age.
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(young));  // may belong to a write still going on
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace
}  // namespace tq::sdk::plugin
