#pragma once

#include <string>

namespace tq::testca {

/// Paths of a generated certificate authority and of a server certificate it signed.
struct TestCertificates {
  std::string ca_cert;      ///< PEM file of the authority, for SSL_CERT_FILE
  std::string server_cert;  ///< PEM file of the server certificate (127.0.0.1, localhost,
                            ///< api.localhost, iam.localhost)
  std::string server_key;   ///< PEM file of the server's private key
};

/// Writes a new authority and server certificate into `dir`, or reuses the ones already
/// there. Returns false and sets `error` when that fails.
bool EnsureTestCertificates(const std::string& dir, TestCertificates* out, std::string* error);

}  // namespace tq::testca
