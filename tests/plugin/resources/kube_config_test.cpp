#include "plugin/resources/kube_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/fake_context.h"
#include "tests/support/fake_http.h"
#include "tests/support/scoped_env.h"
#include "tests/support/zip_writer.h"

namespace tq::plugin::resources {
namespace {

namespace fs = std::filesystem;
using test::MakeZip;
using test::ZipEntry;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Every path below `dir`, relative and sorted.
std::vector<std::string> Tree(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string ConfigArchive(const std::string& yml = "kube-config-c1.yml",
                          const std::string& extra = "ca.pem") {
  return MakeZip({{"kubeConfig-c1/", "", 040755},
                  {"kubeConfig-c1/" + yml, "apiVersion: v1\n", 0100644},
                  {"kubeConfig-c1/" + extra, "PEM", 0100755}});
}

class KubeConfigStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/kube_config_test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    root = dir_template;
    base = root + "/plugin/clusters";
    context.region.Name = "us-south";
    endpoint.base_url = "https://tq.test/v1";
    endpoint.access_token = "Bearer t";
    endpoint.refresh_token = "r";
    endpoint.account_id = "acc-1";
    endpoint.context = &context;
    endpoint.transport = &http;
  }
  void TearDown() override { fs::remove_all(root); }

  std::string root;
  std::string base;
  test::ScopedEnv no_region{"region", nullptr};
  test::FakeContext context;
  test::FakeHTTP http;
  OstrelEndpoint endpoint;
};

TEST(ClusterDirectoryName, RefusesNamesThatLeaveTheBaseDirectory) {
  for (const std::string& name : std::vector<std::string>{"", "  ", ".", "..", "../..", "a/b",
                                                          "a\\b", std::string("a\0b", 3)}) {
    MaybeError err = CheckClusterDirectoryName(name);
    ASSERT_TRUE(err) << name;
    EXPECT_NE(err->message.find("cannot be used as the name of its configuration directory"),
              std::string::npos);
  }
  EXPECT_EQ(CheckClusterDirectoryName("../x")->message,
            "The cluster name or ID \"../x\" cannot be used as the name of its configuration "
            "directory.");
  for (const char* name : {"mycluster", "a.b", "...", " c1 ", "c-1_x"})
    EXPECT_FALSE(CheckClusterDirectoryName(name)) << name;
}

TEST_F(KubeConfigStorage, ArchiveIsUnpackedPrivatelyAndTheArchiveRemoved) {
  http.On("GET", "/v1/clusters/c1/config", 200, ConfigArchive());
  std::string path;
  ASSERT_FALSE(StoreKubeConfig(endpoint, "c1", base, false, &path));
  EXPECT_EQ(path, base + "/c1/kube-config-c1.yml");
  EXPECT_EQ(ReadFile(path), "apiVersion: v1\n");
  EXPECT_EQ(Tree(base), (std::vector<std::string>{"c1", "c1/ca.pem", "c1/kube-config-c1.yml"}));
  EXPECT_EQ(Mode(base), 0700u);
  EXPECT_EQ(Mode(root + "/plugin"), 0700u);
  EXPECT_EQ(Mode(base + "/c1"), 0700u);
  EXPECT_EQ(Mode(path), 0600u);                 // 0644 in the archive
  EXPECT_EQ(Mode(base + "/c1/ca.pem"), 0700u);  // 0755 in the archive

  // Only the download's own headers go out.
  ASSERT_EQ(http.requests.size(), 1u);
  const sdk::rest::Header& h = http.requests[0].header;
  EXPECT_EQ(h.Get("Authorization"), "Bearer t");
  EXPECT_EQ(h.Get("X-Auth-Refresh-Token"), "r");
  EXPECT_EQ(h.Get("X-Auth-Resource-Account"), "acc-1");
  EXPECT_EQ(h.Get("X-Region"), "us-south");
  EXPECT_EQ(h.Fields().size(), 4u);
}

TEST_F(KubeConfigStorage, SecondDownloadReplacesTheDirectoryAndAdminLivesBeside) {
  http.On("GET", "/v1/clusters/c1/config", 200, ConfigArchive("kube-config-c1.yml", "old.pem"));
  http.On("GET", "/v1/clusters/c1/config", 200, ConfigArchive("kube-config-c1.yml", "new.pem"));
  http.On("GET", "/v1/clusters/c1/config/admin", 200, ConfigArchive("admin.yml", "key.pem"));
  std::string path;
  ASSERT_FALSE(StoreKubeConfig(endpoint, "c1", base, false, &path));
  ASSERT_FALSE(StoreKubeConfig(endpoint, "c1", base, false, &path));
  ASSERT_FALSE(StoreKubeConfig(endpoint, "c1", base, true, &path));
  EXPECT_EQ(path, base + "/c1-admin/admin.yml");
  EXPECT_EQ(Tree(base),
            (std::vector<std::string>{"c1", "c1-admin", "c1-admin/admin.yml", "c1-admin/key.pem",
                                      "c1/kube-config-c1.yml", "c1/new.pem"}));
}

TEST_F(KubeConfigStorage, FailuresKeepThePreviousConfigurationAndLeaveNoArchive) {
  WriteFile(base + "/c1/kube-config-c1.yml", "previous");
  struct Case {
    int status;
    std::string body;
    std::string error;
  } cases[] = {
      {401, "Unauthorized: token expired", "Unauthorized: token expired"},
      {200, MakeZip({{"kubeConfig-c1/ca.pem", "PEM"}}),
       "Unable to locate kube config in zip archive"},
      {200, MakeZip({{"other/x.yml", "x"}}), "Unable to locate extracted configuration directory"},
      {200, "not a zip", "zip: Not a zip archive"},
      {200, MakeZip({{"kubeConfig-c1/a.yml", "x"}, {"../../escaped.yml", "x"}}),
       "Refusing archive entry \"../../escaped.yml\": it would be written outside "},
  };
  for (const Case& c : cases) {
    http.On("GET", "/v1/clusters/c1/config", c.status, c.body);
    std::string path;
    MaybeError err = StoreKubeConfig(endpoint, "c1", base, false, &path);
    ASSERT_TRUE(err) << c.error;
    EXPECT_EQ(err->message.substr(0, c.error.size()), c.error);
    EXPECT_EQ(Tree(base), (std::vector<std::string>{"c1", "c1/kube-config-c1.yml"})) << c.error;
    EXPECT_EQ(ReadFile(base + "/c1/kube-config-c1.yml"), "previous");
  }
  EXPECT_EQ(Tree(root), (std::vector<std::string>{"plugin", "plugin/clusters", "plugin/clusters/c1",
                                                  "plugin/clusters/c1/kube-config-c1.yml"}));
}

TEST_F(KubeConfigStorage, RefusedClusterNameSendsNothingAndWritesNothing) {
  std::string path;
  EXPECT_TRUE(StoreKubeConfig(endpoint, "..", base, false, &path));
  EXPECT_TRUE(StoreKubeConfigYAML(endpoint, "../..", base, true, &path));
  EXPECT_TRUE(http.requests.empty());
  EXPECT_FALSE(fs::exists(base));
}

TEST_F(KubeConfigStorage, YamlFormIsPrivateAndReplacedOnlyBySuccess) {
  http.On("GET", "/v1/clusters/c1/config?format=yaml", 200, "first");
  http.On("GET", "/v1/clusters/c1/config/admin?format=yaml", 200, "admin");
  http.On("GET", "/v1/clusters/c1/config?format=yaml", 404, "gone");
  std::string path;
  ASSERT_FALSE(StoreKubeConfigYAML(endpoint, "c1", base, false, &path));
  EXPECT_EQ(path, base + "/c1/kube-config-c1.yml");
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Mode(base + "/c1"), 0700u);
  ASSERT_FALSE(StoreKubeConfigYAML(endpoint, "c1", base, true, &path));
  EXPECT_EQ(path, base + "/c1-admin/kube-config-c1.yml");
  EXPECT_EQ(ReadFile(path), "admin");

  MaybeError err = StoreKubeConfigYAML(endpoint, "c1", base, false, &path);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "gone");
  EXPECT_EQ(ReadFile(base + "/c1/kube-config-c1.yml"), "first");
  EXPECT_EQ(Tree(base), (std::vector<std::string>{"c1", "c1-admin", "c1-admin/kube-config-c1.yml",
                                                  "c1/kube-config-c1.yml"}));
}

class Unpacking : public KubeConfigStorage {
 protected:
  MaybeError UnzipBytes(const std::string& zip, uint64_t max = kMaxUnpackedBytes) {
    WriteFile(root + "/a.zip", zip);
    return Unzip(root + "/a.zip", root + "/out/base", max);
  }
};

TEST_F(Unpacking, EntriesOutsideTheDestinationAreRefusedAndNotWritten) {
  struct Case {
    ZipEntry entry;
    std::string error;
  } cases[] = {
      {{"../x", "x"}, "Refusing archive entry \"../x\": it would be written outside "},
      {{"a/../../x", "x"}, "Refusing archive entry \"a/../../x\": it would be written outside "},
      {{"/tmp/abs", "x"}, "Refusing archive entry \"/tmp/abs\": it would be written outside "},
      {{"C:/x", "x"}, "Refusing archive entry \"C:/x\": it would be written outside "},
      {{"a\\..\\..\\x", "x"}, "Refusing archive entry \"a\\\\..\\\\..\\\\x\": it would be "},
      {{"link", "/etc/passwd", 0120777},
       "Refusing archive entry \"link\": symbolic links are not unpacked"},
  };
  for (const Case& c : cases) {
    MaybeError err = UnzipBytes(MakeZip({c.entry}));
    ASSERT_TRUE(err) << c.entry.name;
    EXPECT_EQ(err->message.substr(0, c.error.size()), c.error);
    EXPECT_EQ(Tree(root + "/out"), std::vector<std::string>{"base"}) << c.entry.name;
  }
}

TEST_F(Unpacking, NamesThatStayInsideAreWrittenWithPrivateModes) {
  ASSERT_FALSE(UnzipBytes(MakeZip({{"./d/../f", "1", 0100640},
                                   {"e/", "", 040755},
                                   {"e/g", "22", 0},
                                   {"h\\i", "333", 0100700}})));
  EXPECT_EQ(Tree(root + "/out/base"), (std::vector<std::string>{"e", "e/g", "f", "h", "h/i"}));
  EXPECT_EQ(Mode(root + "/out/base/f"), 0600u);
  EXPECT_EQ(Mode(root + "/out/base/e"), 0700u);
  EXPECT_EQ(Mode(root + "/out/base/e/g"), 0600u);  // no modes recorded
  EXPECT_EQ(Mode(root + "/out/base/h"), 0700u);
  EXPECT_EQ(ReadFile(root + "/out/base/h/i"), "333");
}

TEST_F(Unpacking, TotalSizeIsBounded) {
  std::string zip = MakeZip({{"a", std::string(6, 'a')}, {"b", std::string(6, 'b')}});
  MaybeError err = UnzipBytes(zip, 10);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "The configuration archive unpacks to more than 10 bytes");
  EXPECT_FALSE(fs::exists(root + "/out/base/b"));
  EXPECT_FALSE(UnzipBytes(zip, 12));
}

}  // namespace
}  // namespace tq::plugin::resources
