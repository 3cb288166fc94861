// Where the trusted certificate authorities of HTTPS connections come from.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tq::sdk::rest {

/// The certificate sources handed to the TLS library; "" means none of that kind.
struct TrustStore {
  std::string file;       ///< a bundle of certificates in one file
  std::string directory;  ///< a directory of certificates found by subject-hash names
};

/// What `ChooseTrustStore` looks at, so that it can be tried on any layout.
struct TrustStoreProbe {
  std::function<bool(const std::string& path)> file_exists;
  /// The entry names of a directory; none when it is missing or unreadable.
  std::function<std::vector<std::string>(const std::string& path)> list_directory;
};

/// The directory of the Debian family (and OpenSSL's default), used when it holds hash
/// links ("5ad8a5d6.0").
constexpr const char* kSystemCertificateDirectory = "/etc/ssl/certs";

/// The bundles tried in this order when that directory holds no hash links (the Red Hat
/// family, SUSE, Alpine).
const std::vector<std::string>& SystemCertificateBundles();

/// The sources for "SSL_CERT_FILE" = `cert_file` and "SSL_CERT_DIR" = `cert_dir` (either
/// may be ""). A variable that is set is used as it is. The system's hashed directory is
/// added unless "SSL_CERT_DIR" replaces it; where the system has no hashed directory and
/// "SSL_CERT_FILE" and "SSL_CERT_DIR" are both unset, the first bundle that exists is used
/// instead. Nothing found: both empty (the TLS library's own default then applies).
TrustStore ChooseTrustStore(const std::string& cert_file, const std::string& cert_dir,
                            const TrustStoreProbe& probe);

/// The probe of this machine's file system.
TrustStoreProbe SystemTrustStoreProbe();

}  // namespace tq::sdk::rest
