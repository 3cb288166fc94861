#include "sdk/plugin/entry.h"

#include <gtest/gtest.h>

#include <sstream>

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
  int Run(PluginContext&, const std::vector<std::string>&) override {
    ++run_calls;
    return 0;
  }

  std::string metadata_error;
  int metadata_calls = 0;
  int run_calls = 0;
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome Dispatch(FakePlugin& plugin, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = Run(plugin, args, out, err);
  return {status, out.str(), err.str()};
}

TEST(EntryRun, SendMetadataAloneWritesOnlyTheDocument) {
  FakePlugin plugin;
  Outcome o = Dispatch(plugin, {"SendMetadata"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            R"({"Name":"fake","Version":{"Major":0,"Minor":1,"Build":2},)"
            R"("MinCliVersion":{"Major":0,"Minor":0,"Build":0},"Namespaces":[],"Commands":[]})");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(plugin.run_calls, 0);
}

TEST(EntryRun, EveryOtherArgumentListTakesTheCommandMode) {
  const std::vector<std::vector<std::string>> lines = {{},
                                                       {"SendMetadata", "x"},
                                                       {"sendmetadata"},
                                                       {"SENDMETADATA"},
                                                       {"clusters", "--json"},
                                                       {" SendMetadata"}};
  for (const auto& args : lines) {
    FakePlugin plugin;
    Outcome o = Dispatch(plugin, args);
    EXPECT_EQ(o.status, 1) << args.size();
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "fake: command mode is not available in this build yet\n");
    // The metadata is built in the command mode too (it sorts the catalogue).
    EXPECT_EQ(plugin.metadata_calls, 1);
  }
}

TEST(EntryRun, MetadataErrorStopsWithItsTextAndStatusTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"SendMetadata"}, std::vector<std::string>{"clusters"}}) {
    FakePlugin plugin;
    plugin.metadata_error = "bad build number";
    Outcome o = Dispatch(plugin, args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "bad build number\n");
  }
}

}  // namespace
}  // namespace tq::sdk::plugin
