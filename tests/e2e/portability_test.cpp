// The built executable on other layouts of a Linux system: another trust store, a library
// that cannot be loaded. Each layout is made in a private mount namespace (as root), so
// the machine itself is not touched; where that is not permitted the tests are skipped.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace tq::test {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Why a bind mount in a private mount namespace cannot be made here; "" when it can.
std::string MountNamespaceUnavailable(const std::string& scratch) {
  std::string target = scratch + "/probe";
  std::ofstream(target) << "x";
  ProcessResult r = RunProcess(
      "unshare", {"-m", "sh", "-c",
                  "mount --bind /dev/null " + Quote(target) + " && test ! -s " + Quote(target)});
  if (r.exit_status == 0) return "";
  return "a private mount namespace with a bind mount is not permitted here (" +
         (r.start_error.empty() ? r.err : r.start_error) + ")";
}

// The file the loader finds for `soname`, or "" when it finds none.
std::string LibraryPath(const std::string& soname) {
  void* library = dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return "";
  link_map* map = nullptr;
  std::string path;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr) path = map->l_name;
  return path;
}

// The OpenSSL subject-hash link name of the certificate in `pem_file` ("5ad8a5d6.0").
std::string HashLinkName(const std::string& pem_file) {
  FILE* in = std::fopen(pem_file.c_str(), "r");
  if (in == nullptr) return "";
  X509* cert = PEM_read_X509(in, nullptr, nullptr, nullptr);
  std::fclose(in);
  if (cert == nullptr) return "";
  char name[32];
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(cert));
  X509_free(cert);
  return name;
}

class Portability : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = MakeTempDir("tq-portability");
    std::string why = MountNamespaceUnavailable(scratch_);
    if (!why.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  // Runs `tessaro` with `mounts` (source, target) bound in a namespace of its own, and
  // without "SSL_CERT_FILE" and "SSL_CERT_DIR", so the system's trust store is used.
  void RunWithMounts(const std::vector<std::pair<std::string, std::string>>& mounts) {
    std::string script = "set -e; ";
    for (const auto& [source, target] : mounts)
      script += "mount --bind " + Quote(source) + " " + Quote(target) + "; ";
    script += "unset SSL_CERT_FILE SSL_CERT_DIR; exec \"$@\"";
    session_.RunInside({"unshare", "-m", "sh", "-c", script, "sh"});
  }

  // An empty file to bind over each library that is to be missing.
  std::vector<std::pair<std::string, std::string>> Hide(const std::vector<std::string>& sonames) {
    std::string empty = scratch_ + "/empty";
    std::ofstream(empty).flush();
    std::vector<std::pair<std::string, std::string>> mounts;
    for (const std::string& soname : sonames) {
      std::string path = LibraryPath(soname);
      if (!path.empty()) mounts.emplace_back(empty, path);
    }
    return mounts;
  }

  std::string scratch_;
  EmulatorSession session_;
};

TEST_F(Portability, TrustsTheSystemsAuthoritiesInTheLayoutOfEachFamily) {
  ASSERT_EQ(session_.Start(/*tls=*/true), "");
  ASSERT_EQ(session_.Login(), "");
  const std::string url = session_.emulator().url();
  const std::string ca = ReadFile(session_.emulator().ca_file());
  ASSERT_FALSE(ca.empty());
  const std::string link = HashLinkName(session_.emulator().ca_file());
  ASSERT_FALSE(link.empty());
  const std::string others = ReadFile("/etc/ssl/certs/ca-certificates.crt");

  struct Layout {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    bool hash_link;  // the test authority also under its hash link
    bool trusted;
  };
  const std::vector<Layout> layouts = {
      // The bundle lacks the test authority: only the hashed directory can vouch for it.
      {"Debian", {{"ca-certificates.crt", others}, {"test-ca.pem", ca}}, true, true},
      {"bundle only", {{"ca-bundle.crt", others + ca}, {"ca-bundle.trust.crt", ""}}, false, true},
      {"bundle only, without the test authority", {{"ca-bundle.crt", others}}, false, false},
      {"certificates but no hash links", {{"test-ca.pem", ca}}, false, false},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    std::string store = scratch_ + "/" + std::to_string(&layout - layouts.data());
    fs::create_directories(store);
    for (const auto& [name, content] : layout.files) std::ofstream(store + "/" + name) << content;
    if (layout.hash_link) fs::create_symlink("test-ca.pem", store + "/" + link);
    std::vector<std::pair<std::string, std::string>> mounts = {{store, "/etc/ssl/certs"}};
    // Where a Red Hat bundle exists on this machine, it is replaced as well.
    if (fs::is_directory("/etc/pki/tls/certs")) mounts.emplace_back(store, "/etc/pki/tls/certs");
    RunWithMounts(mounts);

    ProcessResult r = session_.Run({"api", url});
    if (layout.trusted) {
      EXPECT_EQ(r.out, "Setting the API endpoint to " + url + "...\nOK\n");
      EXPECT_EQ(r.exit_status, 0);
    } else {
      // The endpoint check names the certificate as the cause.
      const std::string cause =
          "FAILED\nThe endpoint could not be accessed. Try again later.\n"
          "The server's certificate could not be verified: ";
      EXPECT_EQ(r.out.rfind(cause, 0), 0u) << r.out;
      EXPECT_EQ(r.out.substr(r.out.size() - 3), "\n\n\n") << r.out;
      EXPECT_EQ(r.exit_status, 1);
    }
    EXPECT_EQ(r.signal, 0);
  }
}

TEST_F(Portability, AMissingArchiveLibraryIsNamedAndNothingIsStored) {
  ASSERT_EQ(session_.Start(), "");
  ASSERT_EQ(session_.Login(), "");
  ASSERT_EQ(session_.Run({"cluster-create", "--name", "c1"}).exit_status, 0);
  const std::string base = session_.home() + "/.corvel/plugins/tessaro/clusters";
  auto mounts = Hide({"libzip.so.4", "libzip.so.5"});
  ASSERT_FALSE(mounts.empty()) << "no libzip on this machine";
  RunWithMounts(mounts);

  ProcessResult r = session_.Run({"cluster-config", "c1"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.signal, 0);
  const std::string head = "FAILED\nThe library ";
  ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
  std::string names = r.out.substr(head.size(), r.out.find(" could not") - head.size());
  EXPECT_TRUE(names == "libzip.so.4 or libzip.so.5" || names == "libzip.so.5 or libzip.so.4")
      << r.out;
  // The reason is the loader's, naming the file it tried.
  EXPECT_NE(r.out.find(" could not be loaded: " + mounts[0].second + ": "), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 3), "\n\n\n");
  EXPECT_FALSE(fs::exists(base));
}

TEST_F(Portability, AMissingHTTPLibraryIsNamedInTheTrace) {
  ASSERT_EQ(session_.Start(), "");
  ASSERT_EQ(session_.Login(), "");
  auto mounts = Hide({"libcurl.so.4"});
  ASSERT_FALSE(mounts.empty()) << "no libcurl on this machine";
  RunWithMounts(mounts);

  ProcessResult r = session_.Run({"clusters"}, {{"CORVEL_TRACE", "true"}});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.out.rfind("FAILED\nThe endpoint could not be accessed. Try again later.\n", 0), 0u)
      << r.out;
  EXPECT_NE(r.err.find("The library libcurl.so.4 could not be loaded: " + mounts[0].second + ": "),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace tq::test
