/*
 * Picks the certificate file and directory for TLS from two caller-supplied settings and a look at
 * the file system. ChooseTrustStore reaches the disk solely through the probe's two callbacks, so
 * both must be set before the call. A directory with hash links is preferred to bundles.
 */
#include "sdk/rest/trust_store.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

namespace tq::sdk::rest {
namespace {

// "5ad8a5d6.0": eight hexadecimal digits, a dot and a sequence number.
bool IsHashLink(const std::string& name) {
  size_t dot = name.find('.');
  // A missing dot gives npos, which also differs from 8; "5ad8a5d6." fails for want of a number.
  if (dot != 8 || dot + 1 == name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (i < 8 ? !std::isxdigit(c) : i > 8 && !std::isdigit(c)) return false;
  }
  return true;
}

bool HoldsHashLinks(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (IsHashLink(name)) return true;
  }
  return false;
}

}  // namespace

const std::vector<std::string>& SystemCertificateBundles() {
  static const std::vector<std::string> bundles = {
      "/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
      "/etc/ssl/certs/ca-bundle.crt", "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"};
  return bundles;
}

TrustStore ChooseTrustStore(const std::string& cert_file, const std::string& cert_dir,
                            const TrustStoreProbe& probe) {
  TrustStore store{cert_file, cert_dir};
  // A given directory ends the search before anything is probed, even when cert_file is empty.
  if (!cert_dir.empty()) return store;
  // The hashed directory joins a given cert_file, whereas bundles are tried only without one.
  if (HoldsHashLinks(probe.list_directory(kSystemCertificateDirectory))) {
    store.directory = kSystemCertificateDirectory;
  } else if (cert_file.empty()) {
    for (const std::string& bundle : SystemCertificateBundles()) {
      if (probe.file_exists(bundle)) {
        store.file = bundle;
        break;
      }
    }
  }
  return store;
}

TrustStoreProbe SystemTrustStoreProbe() {
  TrustStoreProbe probe;
  probe.file_exists = [](const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a bundle counts and a dangling one does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  probe.list_directory = [](const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
      closedir(dir);
    }
    return names;
  };
  return probe;
}

}  // namespace tq::sdk::rest
