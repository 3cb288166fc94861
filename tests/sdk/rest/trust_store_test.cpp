/*
 * Checks which certificate file and directory ChooseTrustStore picks for different system layouts.
 * Each row of a table describes the two override values and a made-up file system; the probe built
 * from it answers the lookups, so the result does not depend on the machine that runs the test.
 */
#include "sdk/rest/trust_store.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tq::sdk::rest {
namespace {

// A file system with only the given files, and directories with the given entries.
TrustStoreProbe FakeProbe(std::set<std::string> files,
                          std::map<std::string, std::vector<std::string>> dirs) {
  // The lambdas hold copies of the containers, because the parameters are gone by the time the
  // probe is used. A directory that is not in the map lists as empty instead of failing.
  TrustStoreProbe probe;
  probe.file_exists = [files](const std::string& path) { return files.count(path) > 0; };
  probe.list_directory = [dirs](const std::string& path) {
    auto it = dirs.find(path);
    return it == dirs.end() ? std::vector<std::string>() : it->second;
  };
  return probe;
}

// An empty cert_file or cert_dir means no override. In the expected result the file comes first,
// then the directory, and an empty string means that part is not used.
struct Case {
  const char* layout;
  std::string cert_file, cert_dir;
  std::set<std::string> files;
  std::vector<std::string> certs_dir;  // entries of /etc/ssl/certs
  TrustStore want;
};

TEST(TrustStore, HashedDirectoryWhereItIsOneElseTheFirstBundleAndTheVariablesWin) {
  const std::string debian_bundle = "/etc/ssl/certs/ca-certificates.crt";
  const std::string redhat_bundle = "/etc/pki/tls/certs/ca-bundle.crt";
  // A hash link is named by eight hexadecimal digits, a dot and a number that counts up when
  // hashes collide. The other two names are ordinary files and do not make the directory a hashed
  // one.
  const std::vector<std::string> hashed = {"ca-certificates.crt", "ISRG_Root_X1.pem", "4042bcee.0",
                                           "4042bcee.1"};
  // A given file replaces the bundle but leaves a hashed directory in use, while a given directory
  // replaces both defaults. With two bundles present, the Red Hat path wins over the one in
  // /etc/ssl/certs. The lookalike names each break one part of the link form: no number, "g" as a
  // digit, too short a hash, or letters around the number.
  const std::vector<Case> cases = {
      {"Debian", "", "", {debian_bundle}, hashed, {"", "/etc/ssl/certs"}},
      {"Debian without hash links",
       "",
       "",
       {debian_bundle},
       {"ca-certificates.crt"},
       {debian_bundle, ""}},
      {"Red Hat",
       "",
       "",
       {redhat_bundle, "/etc/ssl/certs/ca-bundle.crt"},
       {"ca-bundle.crt", "ca-bundle.trust.crt"},
       {redhat_bundle, ""}},
      {"SUSE", "", "", {"/etc/ssl/ca-bundle.pem"}, {}, {"/etc/ssl/ca-bundle.pem", ""}},
      {"Alpine", "", "", {"/etc/ssl/cert.pem"}, {"cert.pem"}, {"/etc/ssl/cert.pem", ""}},
      {"bundle in /etc/ssl/certs only",
       "",
       "",
       {"/etc/ssl/certs/ca-bundle.crt"},
       {},
       {"/etc/ssl/certs/ca-bundle.crt", ""}},
      {"nothing", "", "", {}, {}, {"", ""}},
      {"names that only look like hash links",
       "",
       "",
       {},
       {"4042bcee.", "4042bceg.0", "42.0", "4042bcee.0a", "4042bcee.r0x"},
       {"", ""}},
      {"SSL_CERT_FILE on Debian",
       "/my/ca.pem",
       "",
       {debian_bundle},
       hashed,
       {"/my/ca.pem", "/etc/ssl/certs"}},
      {"SSL_CERT_FILE on Red Hat",
       "/my/ca.pem",
       "",
       {redhat_bundle},
       {"ca-bundle.crt"},
       {"/my/ca.pem", ""}},
      {"SSL_CERT_DIR on Debian", "", "/my/certs", {debian_bundle}, hashed, {"", "/my/certs"}},
      {"SSL_CERT_DIR on Red Hat", "", "/my/certs", {redhat_bundle}, {}, {"", "/my/certs"}},
      {"both variables",
       "/my/ca.pem",
       "/my/certs",
       {debian_bundle},
       hashed,
       {"/my/ca.pem", "/my/certs"}},
  };
  for (const Case& c : cases) {
    TrustStore got = ChooseTrustStore(c.cert_file, c.cert_dir,
                                      FakeProbe(c.files, {{"/etc/ssl/certs", c.certs_dir}}));
    EXPECT_EQ(got.file, c.want.file) << c.layout;
    EXPECT_EQ(got.directory, c.want.directory) << c.layout;
  }
}

}  // namespace
}  // namespace tq::sdk::rest
