#include "plugin/resources/kube_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plugin/resources/kube_config_fs.h"
#include "tests/support/captured_trace.h"
#include "tests/support/fake_context.h"
#include "tests/support/fake_http.h"
#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace tq::plugin::resources {
namespace {

using test::Mode;
using test::Tree;
using test::WriteFile;

namespace fs = std::filesystem;
using test::MakeZip;
using test::ZipEntry;

using test::ReadFile;

// The stored configuration's path goes to `*path`; the error comes back.
MaybeError Stored(Expected<std::string> stored, std::string* path) {
  // On failure `*path` keeps its earlier value, so a test has to look at the error before it uses
  // the path.
  if (!stored) return stored.error();
  *path = *stored;
  return std::nullopt;
}

// Builds a well-formed archive: one top directory holding a YAML file and one extra file. The
// recorded modes let group and others read, which lets the tests see that unpacking narrows them.
// Different `extra` names tell one download from the next.
std::string ConfigArchive(const std::string& yml = "kube-config-c1.yml",
                          const std::string& extra = "ca.pem") {
  return MakeZip({{"kubeConfig-c1/", "", 040755},
                  {"kubeConfig-c1/" + yml, "apiVersion: v1\n", 0100644},
                  {"kubeConfig-c1/" + extra, "PEM", 0100755}});
}

class KubeConfigStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test::MakeTempDir("kube_config_test");
    // Neither `plugin` nor `clusters` is created here, so a test can check that storing creates
    // both, and that a refused name creates neither.
    base = root + "/plugin/clusters";
    context.region.Name = "us-south";
    endpoint.base_url = "https://tq.test/v1";
    endpoint.access_token = "Bearer t";
    endpoint.refresh_token = "r";
    endpoint.account_id = "acc-1";
    // The endpoint keeps plain pointers to the context and the transport. Both are declared before
    // it and so outlive it.
    endpoint.context = &context;
    endpoint.transport = &http;
  }
  void TearDown() override { fs::remove_all(root); }

  std::string root;
  std::string base;
  // A region in the environment wins over the context's, so one set in the developer's shell would
  // otherwise change the X-Region value expected below.
  test::ScopedEnv no_region{"region", nullptr};
  test::FakeContext context;
  test::FakeHTTP http;
  OstrelEndpoint endpoint;
};

TEST(ClusterDirectoryName, RefusesNamesThatLeaveTheBaseDirectory) {
  // The explicit length of 3 matters for the last name: built from the literal alone, the string
  // would end at the NUL and be the acceptable name "a".
  for (const std::string& name : std::vector<std::string>{"", "  ", ".", "..", "../..", "a/b",
                                                          "a\\b", std::string("a\0b", 3)}) {
    MaybeError err = CheckClusterDirectoryName(name);
    ASSERT_TRUE(err) << name;
    EXPECT_NE(err->message.find("cannot be used as the name of its configuration directory"),
              std::string::npos);
  }
  // Control characters are refused too, including DEL and the two-byte UTF-8 form of U+0085. The
  // last name has the form of a staging directory, which a later run would sweep away as a
  // leftover.
  for (const std::string& name : std::vector<std::string>{"a\nb", "a\x1b[2Jb", "a\x7f", "a\xc2\x85",
                                                          ".kubeConfig-unpack-Ab12Cd"}) {
    EXPECT_TRUE(CheckClusterDirectoryName(name)) << name;
  }
  EXPECT_EQ(CheckClusterDirectoryName("../x")->message,
            "The cluster name or ID \"../x\" cannot be used as the name of its configuration "
            "directory.");
  // Refusal is limited to names that are blank or have a special meaning: three dots are an
  // ordinary file name, and spaces around other text are accepted.
  for (const char* name : {"mycluster", "a.b", "...", " c1 ", "c-1_x"})
    EXPECT_FALSE(CheckClusterDirectoryName(name)) << name;
}

TEST_F(KubeConfigStorage, ArchiveIsUnpackedPrivatelyAndTheArchiveRemoved) {
  http.On("GET", "/v1/clusters/c1/config", 200, ConfigArchive());
  std::string path;
  ASSERT_FALSE(Stored(StoreKubeConfig(endpoint, "c1", base, false), &path));
  // The archive's own top directory, kubeConfig-c1, does not appear in the result: its contents
  // become the cluster's directory.
  EXPECT_EQ(path, base + "/c1/kube-config-c1.yml");
  EXPECT_EQ(ReadFile(path), "apiVersion: v1\n");
  // The exact listing also proves that the downloaded zip and the staging directory are gone.
  EXPECT_EQ(Tree(base), (std::vector<std::string>{"c1", "c1/ca.pem", "c1/kube-config-c1.yml"}));
  if (test::PosixFiles()) {
    EXPECT_EQ(Mode(base), 0700u);
    EXPECT_EQ(Mode(root + "/plugin"), 0700u);
    EXPECT_EQ(Mode(base + "/c1"), 0700u);
    // The owner's bits survive and those of group and others are dropped: 0644 becomes 0600, and
    // 0755 becomes 0700.
    EXPECT_EQ(Mode(path), 0600u);                 // 0644 in the archive
    EXPECT_EQ(Mode(base + "/c1/ca.pem"), 0700u);  // 0755 in the archive
  }

  // Only the download's own headers go out.
  ASSERT_EQ(http.requests.size(), 1u);
  const sdk::rest::Header& h = http.requests[0].header;
  EXPECT_EQ(h.Get("Authorization"), "Bearer t");
  EXPECT_EQ(h.Get("X-Auth-Refresh-Token"), "r");
  EXPECT_EQ(h.Get("X-Auth-Resource-Account"), "acc-1");
  EXPECT_EQ(h.Get("X-Region"), "us-south");
  // The count catches extra headers that the lookups above would not notice, such as Accept or
  // Content-Type.
  EXPECT_EQ(h.Fields().size(), 4u);
}

TEST_F(KubeConfigStorage, SecondDownloadReplacesTheDirectoryAndAdminLivesBeside) {
  http.On("GET", "/v1/clusters/c1/config", 200, ConfigArchive("kube-config-c1.yml", "old.pem"));
  http.On("GET", "/v1/clusters/c1/config", 200, ConfigArchive("kube-config-c1.yml", "new.pem"));
  http.On("GET", "/v1/clusters/c1/config/admin", 200, ConfigArchive("admin.yml", "key.pem"));
  std::string path;
  ASSERT_FALSE(Stored(StoreKubeConfig(endpoint, "c1", base, false), &path));
  ASSERT_FALSE(Stored(StoreKubeConfig(endpoint, "c1", base, false), &path));
  ASSERT_FALSE(Stored(StoreKubeConfig(endpoint, "c1", base, true), &path));
  EXPECT_EQ(path, base + "/c1-admin/admin.yml");
  // old.pem is missing because the second download replaces the directory and does not merge into
  // it. In the listing "c1-admin" comes before "c1/..." since '-' sorts before '/'.
  EXPECT_EQ(Tree(base),
            (std::vector<std::string>{"c1", "c1-admin", "c1-admin/admin.yml", "c1-admin/key.pem",
                                      "c1/kube-config-c1.yml", "c1/new.pem"}));
}

TEST_F(KubeConfigStorage, FailuresKeepThePreviousConfigurationAndLeaveNoArchive) {
  // An earlier configuration is in place, so each failing case can show that nothing touches it
  // until a complete replacement is ready.
  WriteFile(base + "/c1/kube-config-c1.yml", "previous");
  struct Case {
    int status;
    std::string body;
    std::string error;
  } cases[] = {
      {401, "Unauthorized: token expired",
       "Error response from server. Status code: 401; message: Unauthorized: token expired"},
      {200, MakeZip({{"kubeConfig-c1/ca.pem", "PEM"}}),
       "Unable to locate kube config in zip archive"},
      {200, MakeZip({{"other/x.yml", "x"}}), "Unable to locate extracted configuration directory"},
      {200, "not a zip", "zip: Not a zip archive"},
      {200, MakeZip({{"kubeConfig-c1/a.yml", "x"}, {"../../escaped.yml", "x"}}),
       "Refusing archive entry \"../../escaped.yml\": it would be written outside "},
  };
  // The cases fail at different stages: the HTTP status, the search for a YAML file, the search
  // for the top directory, opening the zip, and an entry's path. The outcome on disk has to be the
  // same for all of them.
  for (const Case& c : cases) {
    http.On("GET", "/v1/clusters/c1/config", c.status, c.body);
    std::string path;
    MaybeError err = Stored(StoreKubeConfig(endpoint, "c1", base, false), &path);
    ASSERT_TRUE(err) << c.error;
    // Compares just the beginning, because the refusal of an entry goes on to name a destination
    // that differs from run to run.
    EXPECT_EQ(err->message.substr(0, c.error.size()), c.error);
    EXPECT_EQ(Tree(base), (std::vector<std::string>{"c1", "c1/kube-config-c1.yml"})) << c.error;
    EXPECT_EQ(ReadFile(base + "/c1/kube-config-c1.yml"), "previous");
  }
  // An entry that climbed two levels would land above `base`, where the listing inside the loop
  // cannot see it. Listing the whole root covers that.
  EXPECT_EQ(Tree(root), (std::vector<std::string>{"plugin", "plugin/clusters", "plugin/clusters/c1",
                                                  "plugin/clusters/c1/kube-config-c1.yml"}));
}

TEST_F(KubeConfigStorage, RefusedClusterNameSendsNothingAndWritesNothing) {
  std::string path;
  EXPECT_TRUE(Stored(StoreKubeConfig(endpoint, "..", base, false), &path));
  EXPECT_TRUE(Stored(StoreKubeConfigYAML(endpoint, "../..", base, true), &path));
  // With no request sent and no base directory made, the name check must come before both the
  // network and the disk.
  EXPECT_TRUE(http.requests.empty());
  EXPECT_FALSE(fs::exists(base));
}

TEST_F(KubeConfigStorage, YamlFormIsPrivateAndReplacedOnlyBySuccess) {
  // The first and third answers share a URL, so the first ordinary download succeeds and the later
  // one gets the 404.
  http.On("GET", "/v1/clusters/c1/config?format=yaml", 200, "first");
  http.On("GET", "/v1/clusters/c1/config/admin?format=yaml", 200, "admin");
  http.On("GET", "/v1/clusters/c1/config?format=yaml", 404, "gone");
  std::string path;
  ASSERT_FALSE(Stored(StoreKubeConfigYAML(endpoint, "c1", base, false), &path));
  EXPECT_EQ(path, base + "/c1/kube-config-c1.yml");
  if (test::PosixFiles()) {
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(base + "/c1"), 0700u);
  }
  ASSERT_FALSE(Stored(StoreKubeConfigYAML(endpoint, "c1", base, true), &path));
  // The admin form changes the directory but not the file name, which still carries the plain
  // cluster name.
  EXPECT_EQ(path, base + "/c1-admin/kube-config-c1.yml");
  EXPECT_EQ(ReadFile(path), "admin");

  MaybeError err = Stored(StoreKubeConfigYAML(endpoint, "c1", base, false), &path);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Error response from server. Status code: 404; message: gone");
  // The body of a failed answer must not reach the file: it still holds "first", not "gone".
  EXPECT_EQ(ReadFile(base + "/c1/kube-config-c1.yml"), "first");
  EXPECT_EQ(Tree(base), (std::vector<std::string>{"c1", "c1-admin", "c1-admin/kube-config-c1.yml",
                                                  "c1/kube-config-c1.yml"}));
}

TEST_F(KubeConfigStorage, AnExpiredTokenIsRenewedBeforeTheDownloadAndNothingIsDumped) {
  const auto now = static_cast<long long>(std::time(nullptr));
  context.iam_token = "Bearer " + test::MakeJWT({{"exp", now - 60}});
  endpoint.access_token = context.iam_token;
  const std::string fresh = "Bearer " + test::MakeJWT({{"exp", now + 3600}});
  context.refresh_iam = [fresh](std::string* token) -> MaybeError {
    *token = fresh;
    return std::nullopt;
  };
  std::vector<std::chrono::milliseconds> sleeps;
  endpoint.sleep = [&sleeps](std::chrono::milliseconds d) { sleeps.push_back(d); };
  test::CapturedTrace trace;
  http.On("GET", "/v1/clusters/c1/config", 200, ConfigArchive());
  http.On("GET", "/v1/clusters/c1/config/admin?format=yaml", 200, "secret-yaml");

  std::string path;
  MaybeError err = Stored(StoreKubeConfig(endpoint, "c1", base, false), &path);
  MaybeError yaml_err = Stored(StoreKubeConfigYAML(endpoint, "c1", base, true), &path);
  const std::string& traced = trace.text();
  ASSERT_FALSE(err) << err->message;
  ASSERT_FALSE(yaml_err) << yaml_err->message;
  EXPECT_EQ(context.refresh_iam_calls, 1);
  EXPECT_EQ(sleeps.size(), 1u);
  ASSERT_EQ(http.requests.size(), 2u);
  for (const auto& request : http.requests) {
    EXPECT_EQ(request.header.Get("Authorization"), fresh);
    EXPECT_EQ(request.header.Fields().size(), 4u);  // no Accept, Content-Type or space
  }
  EXPECT_NE(traced.find("Downloading binary from /clusters/c1/config to " + base + "/kubeConfig-"),
            std::string::npos)
      << traced;
  EXPECT_NE(traced.find("The IAM token is expired, attempting to refresh"), std::string::npos);
  for (const char* hidden :
       {"REQUEST:", "RESPONSE:", "Request URL", "secret-yaml", "apiVersion", fresh.c_str() + 7}) {
    EXPECT_EQ(traced.find(hidden), std::string::npos) << hidden << "\n" << traced;
  }
}

TEST_F(KubeConfigStorage, TheServiceErrorRecordIsTheErrorAsForAnyCall) {
  // A JSON body with an incident ID becomes the error text itself. The second body is JSON without
  // one, so its description is dropped and the status alone is reported. Bodies that are not JSON
  // are quoted, as in the 401 case above.
  http.On("GET", "/v1/clusters/c1/config", 404,
          R"({"incidentID":"i-1","code":"E0006","description":"Not found.","type":"x"})");
  http.On("GET", "/v1/clusters/c1/config", 409, R"({"description":"no incident"})");
  std::string path;
  MaybeError err = Stored(StoreKubeConfig(endpoint, "c1", base, false), &path);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message,
            R"({"incidentID":"i-1","code":"E0006","description":"Not found.","type":"x"})");
  err = Stored(StoreKubeConfig(endpoint, "c1", base, false), &path);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Received unexpected response code: 409");
  EXPECT_TRUE(Tree(base).empty());
}

// The value is the error the one-step exchange is made to report, with 0 for none. EINVAL and
// ENOSYS mean that the system does not offer the exchange, so the older sequence of steps is used
// and the download still succeeds. EXDEV is a real failure: it is reported, and the old directory
// stays.
TEST_F(KubeConfigStorage, OneStepSwapOrTheOldOrderWhereTheSystemRefusesIt) {
  struct Case {
    int exchange_error;
    bool stored;
  } cases[] = {{0, true}, {EINVAL, true}, {ENOSYS, true}, {EXDEV, false}};
  WriteFile(base + "/c1/kube-config-c1.yml", "previous");
  // Holds the extra file of the latest success. After the EXDEV case the listing must still show
  // the file from the ENOSYS case, which proves that the refused download changed nothing.
  std::string last_pem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exchange_error);
    std::string pem = "e" + std::to_string(c.exchange_error) + ".pem";
    SetExchangeErrorForTesting(c.exchange_error);
    http.On("GET", "/v1/clusters/c1/config", 200, ConfigArchive("kube-config-c1.yml", pem));
    std::string path;
    MaybeError err = Stored(StoreKubeConfig(endpoint, "c1", base, false), &path);
    // Reset before any ASSERT can leave the test, or the simulated error would carry over into
    // later ones.
    SetExchangeErrorForTesting(0);
    std::vector<std::string> tree = Tree(base);
    if (c.stored) {
      ASSERT_FALSE(err) << err->message;
      last_pem = pem;
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(err->message,
                "Unable to extract config archive to desired location: " + base + "/c1");
    }
    EXPECT_EQ(tree, (std::vector<std::string>{"c1", "c1/" + last_pem, "c1/kube-config-c1.yml"}));
  }
  EXPECT_EQ(ReadFile(base + "/c1/kube-config-c1.yml"), "apiVersion: v1\n");
}

TEST_F(KubeConfigStorage, TemporariesHaveUniqueNames) {
  fs::create_directories(base);
  std::string a, b;
  ASSERT_FALSE(CreateUniqueFile(base, "kubeConfig-", ".zip", &a));
  ASSERT_FALSE(CreateUniqueFile(base, "kubeConfig-", ".zip", &b));
  EXPECT_NE(a, b);
  for (const std::string& path : {a, b}) {
    std::string name = fs::path(path).filename().string();
    // The X's stand for six generated characters and only the length is compared: 11 for the
    // prefix, 6 for the unique part and 4 for ".zip" make 21.
    EXPECT_EQ(name.size(), std::string("kubeConfig-XXXXXX.zip").size()) << name;
    EXPECT_EQ(name.rfind("kubeConfig-", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".zip") << name;
    if (test::PosixFiles()) {
      // The file is already private when it is created, before any downloaded content is written
      // to it.
      EXPECT_EQ(Mode(path), 0600u);
    }
  }
}

using test::Age;

TEST_F(KubeConfigStorage, LeftoversOlderThanAMinuteAreSweptByTheNextRun) {
  // What interrupted runs leave, and what is not theirs.
  const std::vector<std::string> old_files = {"kubeConfig-1234.zip", "kubeConfig-a1B2c3.zip"};
  // A staging directory is recognised by a suffix of six characters, so
  // ".kubeConfig-unpack-longer-name" does not match. Archives are matched more loosely: the
  // four-character "1234" above counts as well.
  const std::vector<std::string> old_dirs = {".kubeConfig-unpack-x1Y2z3"};
  const std::vector<std::string> kept = {
      "kubeConfig-young1.zip",           // a run still going on
      ".kubeConfig-unpack-young1",       // the same
      "other",                           // a cluster's directory
      ".kubeConfig-unpack-longer-name",  // not a name we give
      "kubeConfig-old.txt",
  };
  for (const std::string& name : old_files) WriteFile(base + "/" + name, "zip");
  for (const std::string& name : old_dirs)
    WriteFile(base + "/" + name + "/kubeConfig-c1/k.yml", "k");
  WriteFile(base + "/kubeConfig-young1.zip", "zip");
  WriteFile(base + "/.kubeConfig-unpack-young1/previous/k.yml", "k");
  WriteFile(base + "/other/k.yml", "k");
  WriteFile(base + "/.kubeConfig-unpack-longer-name/k.yml", "k");
  WriteFile(base + "/kubeConfig-old.txt", "k");
  WriteFile(base + "/c1/.kube-config-Ab12Cd", "partial yaml");
  WriteFile(base + "/c1/.kube-config-young1", "partial yaml");
  // Ageing comes after all the writes, because adding a file to a directory renews that
  // directory's modification time. The list deliberately includes old entries that must stay, so
  // that age alone is shown not to be enough.
  for (const char* name :
       {"kubeConfig-1234.zip", "kubeConfig-a1B2c3.zip", ".kubeConfig-unpack-x1Y2z3", "other",
        ".kubeConfig-unpack-longer-name", "kubeConfig-old.txt", "c1/.kube-config-Ab12Cd"}) {
    Age(base + "/" + name, 120);
  }
  // Fifty seconds is still under the one-minute limit, so this archive may belong to a run in
  // progress.
  Age(base + "/kubeConfig-young1.zip", 50);

  // The archive's top directory is named for c1 and is still accepted for c2: the part after the
  // kubeConfig prefix is not compared with the cluster.
  http.On("GET", "/v1/clusters/c2/config", 200, ConfigArchive());
  std::string path;
  ASSERT_FALSE(Stored(StoreKubeConfig(endpoint, "c2", base, false), &path));
  for (const std::string& name : old_files) EXPECT_FALSE(fs::exists(base + "/" + name)) << name;
  for (const std::string& name : old_dirs) EXPECT_FALSE(fs::exists(base + "/" + name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(base + "/" + name)) << name;
  // A cluster directory is only swept by a YAML download into it.
  EXPECT_TRUE(fs::exists(base + "/c1/.kube-config-Ab12Cd"));

  http.On("GET", "/v1/clusters/c1/config?format=yaml", 200, "yaml");
  ASSERT_FALSE(Stored(StoreKubeConfigYAML(endpoint, "c1", base, false), &path));
  // The YAML download removes the temporary aged by 120 seconds, keeps the fresh one, and leaves
  // no temporary of its own.
  EXPECT_EQ(Tree(base + "/c1"),
            (std::vector<std::string>{".kube-config-young1", "kube-config-c1.yml"}));
}

class Unpacking : public KubeConfigStorage {
 protected:
  // The destination lies one level below `out`, so an entry such as "../x" would land in `out`,
  // where the tests can list it. The limit is a parameter because reaching the real one would need
  // a huge archive.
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
      {{"kubeConfig-c1/a\nb.yml", "x"},
       "Refusing archive entry \"kubeConfig-c1/a\\nb.yml\": its name holds control characters"},
      {{"kubeConfig-c1/a\rb.yml", "x"},
       "Refusing archive entry \"kubeConfig-c1/a\\rb.yml\": its name holds control characters"},
      {{"kubeConfig-c1/a\tb.yml", "x"}, "Refusing archive entry \"kubeConfig-c1/a\\tb.yml\": its "},
      {{"kubeConfig-c1/a\x7f.yml", "x"},
       "Refusing archive entry \"kubeConfig-c1/a\x7f.yml\": its "},
      {{"kubeConfig-c1/a\xc2\x9b.yml", "x"}, "Refusing archive entry \"kubeConfig-c1/a"},
  };
  // Absolute paths, drive letters and backslashes are refused on every platform, not just where
  // they have a meaning. Each archive holds a single entry, so an error can have no other source.
  for (const Case& c : cases) {
    MaybeError err = UnzipBytes(MakeZip({c.entry}));
    ASSERT_TRUE(err) << c.entry.name;
    EXPECT_EQ(err->message.substr(0, c.error.size()), c.error);
    // The empty destination may exist after a refusal, but nothing may be in it or beside it.
    EXPECT_EQ(Tree(root + "/out"), std::vector<std::string>{"base"}) << c.entry.name;
  }
}

TEST_F(Unpacking, NamesThatStayInsideAreWrittenWithPrivateModes) {
  // Names are normalised before anything is written: "./d/../f" becomes "f" and no directory "d"
  // appears, while the backslash in "h\i" acts as a separator. The directory "h" has no entry of
  // its own and is created as a parent.
  ASSERT_FALSE(UnzipBytes(MakeZip({{"./d/../f", "1", 0100640},
                                   {"e/", "", 040755},
                                   {"e/g", "22", 0},
                                   {"h\\i", "333", 0100700}})));
  EXPECT_EQ(Tree(root + "/out/base"), (std::vector<std::string>{"e", "e/g", "f", "h", "h/i"}));
  if (test::PosixFiles()) {
    EXPECT_EQ(Mode(root + "/out/base/f"), 0600u);
    EXPECT_EQ(Mode(root + "/out/base/e"), 0700u);
    EXPECT_EQ(Mode(root + "/out/base/e/g"), 0600u);  // no modes recorded
    EXPECT_EQ(Mode(root + "/out/base/h"), 0700u);
  }
  EXPECT_EQ(ReadFile(root + "/out/base/h/i"), "333");
}

TEST_F(Unpacking, TotalSizeIsBounded) {
  std::string zip = MakeZip({{"a", std::string(6, 'a')}, {"b", std::string(6, 'b')}});
  // The limit applies to the sum over the entries: "a" brings 6 bytes, and "b" would make it 12,
  // over the limit of 10. A total equal to the limit is allowed, as the last call shows with 12.
  MaybeError err = UnzipBytes(zip, 10);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "The configuration archive unpacks to more than 10 bytes");
  EXPECT_FALSE(fs::exists(root + "/out/base/b"));
  EXPECT_FALSE(UnzipBytes(zip, 12));
}

}  // namespace
}  // namespace tq::plugin::resources
