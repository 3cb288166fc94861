#include "sdk/plugin/entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tq::sdk::plugin {
namespace {

class FakePlugin : public Plugin {
 public:
  MaybeError GetMetadata(PluginMetadata* out) override {
    ++metadata_calls;
    if (!metadata_error.empty()) return MakeError(metadata_error);
    out->name = "fake";
    out->version = {0, 1, 2};
    return std::nullopt;
  }
  tq::Outcome Run(PluginContext&, const std::vector<std::string>&) override {
    ++run_calls;
    return tq::Outcome::kDone;
  }

  std::string metadata_error;
  int metadata_calls = 0;
  int run_calls = 0;
};

struct Dispatched {
  int status;
  std::string out;
  std::string err;
};

Dispatched Dispatch(FakePlugin& plugin, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = ExitStatus(Run(plugin, args, out, err));
  return {status, out.str(), err.str()};
}

TEST(EntryRun, SendMetadataAloneWritesOnlyTheDocument) {
  FakePlugin plugin;
  Dispatched o = Dispatch(plugin, {"SendMetadata"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            R"({"Name":"fake","Version":{"Major":0,"Minor":1,"Build":2},)"
            R"("MinCliVersion":{"Major":0,"Minor":0,"Build":0},"Namespaces":[],"Commands":[]})");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(plugin.run_calls, 0);
}

// The command mode reads the host files; keep them in a directory of the test's own.
class CommandModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = test::MakeTempDir("tq-entry");
    env_ = std::make_unique<test::ScopedEnv>("CORVEL_HOME", home_.c_str());
  }
  void TearDown() override {
    // The environment override ends before the directory it points to is deleted.
    env_.reset();
    std::filesystem::remove_all(home_);
  }
  std::string home_;
  std::unique_ptr<test::ScopedEnv> env_;
};

TEST_F(CommandModeTest, EveryOtherArgumentListTakesTheCommandMode) {
  const std::vector<std::vector<std::string>> lines = {{},
                                                       {"SendMetadata", "x"},
                                                       {"sendmetadata"},
                                                       {"SENDMETADATA"},
                                                       {"clusters", "--json"},
                                                       {" SendMetadata"}};
  for (const auto& args : lines) {
    FakePlugin plugin;
    Dispatched o = Dispatch(plugin, args);
    EXPECT_EQ(o.status, 0) << args.size();
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(plugin.run_calls, 1);
    // The metadata is built in the command mode too (it sorts the catalogue).
    EXPECT_EQ(plugin.metadata_calls, 1);
  }
}

TEST_F(CommandModeTest, BrokenHostFileStopsWithStatusTwoBeforeTheCommand) {
  std::filesystem::create_directories(home_ + "/.corvel");
  std::ofstream(home_ + "/.corvel/config.json") << "{not json";
  FakePlugin plugin;
  Dispatched o = Dispatch(plugin, {"clusters"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind("configuration error: ", 0), 0u) << o.err;
  EXPECT_EQ(plugin.run_calls, 0);
}

TEST(EntryRun, MetadataErrorStopsWithItsTextAndStatusTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"SendMetadata"}, std::vector<std::string>{"clusters"}}) {
    FakePlugin plugin;
    plugin.metadata_error = "bad build number";
    Dispatched o = Dispatch(plugin, args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "bad build number\n");
  }
}

}  // namespace
}  // namespace tq::sdk::plugin
