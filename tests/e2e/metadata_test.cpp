#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/catalogue_snapshot.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A std::string cannot be built from a null pointer, so an unset variable becomes an empty string.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Tessaro() {
  return Env("TQ_BINARY_DIR") + "/tessaro";
}

// The document of the catalogue snapshot, for the build number the tests are built with.
std::string ExpectedMetadata() {
  return tq::test::SnapshotMetadata(401);
}

class Metadata : public ::testing::Test {
 protected:
  void SetUp() override { home_ = tq::test::MakeTempDir("tq-e2e-metadata"); }
  void TearDown() override { fs::remove_all(home_); }

  tq::test::ProcessResult Run(const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env = {}) {
    tq::test::ProcessSpec spec;
    spec.program = Tessaro();
    spec.args = args;
    spec.env = env;
    // Set after the caller's variables are copied, so no test can point the program at another
    // home.
    spec.env["CORVEL_HOME"] = home_.string();
    // Clearing the language variables keeps the developer's locale out of the English comparison.
    // The German test passes LANG in env although it is listed here, so it relies on env taking
    // precedence.
    spec.unset_env = {"CORVEL_TRACE", "CORVEL_COLOR", "CORVEL_PLUGIN_NAMESPACE",
                      "CORVEL_CLI",   "LANG",         "LC_ALL",
                      "LC_MESSAGES",  "LANGUAGE"};
    return tq::test::RunProcess(spec);
  }

  fs::path home_;
};

TEST_F(Metadata, SendMetadataWritesTheExactDocument) {
  const std::string want = ExpectedMetadata();
  ASSERT_GT(want.size(), 1000u) << "expected document not found";
  tq::test::ProcessResult r = Run({"SendMetadata"});
  ASSERT_EQ(r.start_error, "");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, want);
}

TEST_F(Metadata, TheDocumentFollowsTheLanguageAndWritesNoFileOnceTheHostFilesExist) {
  // Maps each path to its write time, so a file rewritten with the same contents counts as a
  // change, as does one added or removed.
  auto files = [&] {
    std::map<std::string, fs::file_time_type> out;
    for (const auto& e : fs::recursive_directory_iterator(home_))
      out[e.path().string()] = fs::last_write_time(e.path());
    return out;
  };
  const std::string english = ExpectedMetadata();
  tq::test::ProcessResult first = Run({"SendMetadata"}, {{"LANG", "de_AT.UTF-8"}});
  EXPECT_EQ(first.exit_status, 0);
  auto created = files();
  tq::test::ProcessResult r = Run({"SendMetadata"}, {{"LANG", "de_AT.UTF-8"}});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, first.out);
  EXPECT_EQ(files(), created);
  EXPECT_NE(r.out.find(R"("Description":"Plug-in für Nuvari Cloud Tessaro.")"), std::string::npos)
      << r.out.substr(0, 300);
  // The same records as in English, only their texts translated.
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  for (const char* key : {"\"Name\":", "\"HasValue\":", "\"Usage\":"})
    EXPECT_EQ(count(r.out, key), count(english, key)) << key;
  // Equal counts would also hold for an untranslated document; this rules that out.
  EXPECT_NE(r.out, english);
}

TEST_F(Metadata, OtherArgumentListsTakeTheCommandMode) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"SendMetadata", "x"}, std::vector<std::string>{"sendmetadata"}}) {
    tq::test::ProcessResult r = Run(args);
    ASSERT_EQ(r.start_error, "");
    // Command mode: no such command, and no metadata document.
    EXPECT_EQ(r.exit_status, 3) << args[0];
    EXPECT_EQ(r.err, "No help topic for '" + args[0] + "'\n");
    EXPECT_EQ(r.out.find("\"MinCliVersion\""), std::string::npos) << r.out;
  }
}

}  // namespace
