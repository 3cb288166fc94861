/*
 * Creates a throwaway certificate authority and a loopback server certificate for tests, and keeps
 * them as PEM files in a directory. EnsureTestCertificates takes a file lock, asks Reusable
 * whether the files on disk still fit together, and calls Generate only if they do not. Generate
 * builds keys and certificates in memory with OpenSSL, encodes them, and then replaces the files
 * one at a time. The file writes use fixed temporary names, so they depend on that lock being
 * held.
 */
#include "emulator/test_ca.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace tq::testca {
namespace {

constexpr long kValiditySeconds = 10L * 365 * 24 * 3600;

// The IAM token service is found by turning the first label of the API host into "iam", so
// a loopback API endpoint "https://api.localhost:<port>" leads to "iam.localhost" (libcurl
// resolves every "*.localhost" name to the loopback address).
constexpr const char* kServerNames =
    "IP:127.0.0.1,DNS:localhost,DNS:api.localhost,DNS:iam.localhost";
// Must stay in step with the DNS entries of kServerNames. A host listed only here would make
// Reusable fail each time, so the certificates would be regenerated on every call.
constexpr const char* kServerHosts[] = {"localhost", "api.localhost", "iam.localhost"};

// Deleters for the smart pointers below, so the early returns in this file release their OpenSSL
// objects.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Appends the oldest queued OpenSSL error, usually the root cause, and drops the rest so that a
// later failure does not report a stale one.
std::string OpenSSLError(const std::string& what) {
  unsigned long code = ERR_get_error();
  std::string text = what;
  if (code != 0) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  ERR_clear_error();
  return text;
}

std::string Join(const std::string& dir, const char* name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The context carries both certificates because values such as "hash" and "keyid:always" are
// computed from their keys rather than taken literally. No configuration database is attached.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stores its own copy, so this one is freed whether or not the call succeeded.
  X509_EXTENSION_free(ext);
  return ok;
}

// Random serials keep regenerated certificates distinct even though the issuer name is the same
// each time. The number is written straight into the serial field that the certificate owns.
bool SetRandomSerial(X509* cert) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
  bytes[0] &= 0x7f;  // a positive serial number
  BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
  if (bn == nullptr) return false;
  bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
  BN_free(bn);
  return ok;
}

/// A certificate for `key` with subject common name `cn`, signed by `issuer_key`; a
/// self-signed one when `issuer` is null.
Cert MakeCertificate(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key,
                     bool is_ca) {
  Cert cert(X509_new());
  // Version numbers are stored from zero, so 2 means X.509 v3, which the extensions below require.
  if (!cert || X509_set_version(cert.get(), 2) != 1 || !SetRandomSerial(cert.get())) return nullptr;
  // Back-dated an hour so a clock that is slightly off does not reject a fresh certificate.
  if (X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds) == nullptr) {
    return nullptr;
  }
  X509_NAME* name = X509_get_subject_name(cert.get());
  if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>("Tessaro tests"), -1, -1,
                                 0) != 1 ||
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>(cn), -1, -1, 0) != 1) {
    return nullptr;
  }
  // A self-signed certificate acts as its own issuer, which is why the subject name has to be
  // filled in before the issuer name is copied from it.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  if (X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) != 1 ||
      X509_set_pubkey(cert.get(), key) != 1) {
    return nullptr;
  }
  // The order matters: the subject key identifier hashes the public key set above, and for a
  // self-signed certificate the authority key identifier is then read from that first extension.
  bool ok = AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash") &&
            AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (is_ca) {
    ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature") &&
         AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
         AddExtension(cert.get(), signer, NID_subject_alt_name, kServerNames);
  }
  if (!ok) return nullptr;
  // Signing comes last because the signature covers all the fields set above. The call returns the
  // signature length, so zero means failure.
  if (X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) == 0) {
    return nullptr;
  }
  return cert;
}

/// Writes `pem` to `path` through a temporary file and a rename, so a reader never sees
/// half a file.
bool WriteFile(const std::string& path, const std::string& pem, mode_t mode, std::string* error) {
  // A leftover from an interrupted run is removed first, since O_EXCL would otherwise refuse to
  // create the file.
  std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    *error = "cannot create " + tmp + ": " + std::strerror(errno);
    return false;
  }
  // The mode given to open is reduced by the umask: 0644 under umask 077 would become 0600.
  // Setting it again gives the exact bits asked for.
  bool ok = ::fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < pem.size()) {
    ssize_t n = ::write(fd, pem.data() + done, pem.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  // The descriptor is closed on failure too, and a close error also prevents the rename because it
  // can report a delayed write error.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
  }
  return ok;
}

// Returns an empty string on failure, which Generate checks for.
std::string CertPEM(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  std::string out;
  if (bio != nullptr && PEM_write_bio_X509(bio, cert) == 1) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // The data pointer refers to memory owned by the BIO, so the text is copied before the BIO is
    // freed.
    out.assign(data, static_cast<size_t>(n));
  }
  BIO_free(bio);
  return out;
}

std::string KeyPEM(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  std::string out;
  // No cipher is passed, so the key is written unencrypted and ReadKey needs no passphrase.
  if (bio != nullptr &&
      PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    out.assign(data, static_cast<size_t>(n));
  }
  BIO_free(bio);
  return out;
}

// A missing file and an unparsable one both give null, and Reusable answers both by asking for new
// files.
Cert ReadCert(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return nullptr;
  Cert cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  return cert;
}

Key ReadKey(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return nullptr;
  Key key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  return key;
}

/// True when the files in `out` hold a server certificate that the authority signed, that
/// matches the key, names every loopback host, and stays valid for at least another day.
bool Reusable(const TestCertificates& out) {
  Cert ca = ReadCert(out.ca_cert);
  Cert server = ReadCert(out.server_cert);
  Key key = ReadKey(out.server_key);
  if (!ca || !server || !key) {
    ERR_clear_error();
    return false;
  }
  time_t soon = std::time(nullptr) + 24 * 3600;
  EVP_PKEY* ca_key = X509_get0_pubkey(ca.get());
  // X509_verify checks only the signature, so the key match, names and dates are tested
  // separately. X509_cmp_time returns 0 on error, and requiring a positive result rejects that
  // case as well.
  bool ok = ca_key != nullptr && X509_verify(server.get(), ca_key) == 1 &&
            X509_check_private_key(server.get(), key.get()) == 1 &&
            X509_check_ip_asc(server.get(), "127.0.0.1", 0) == 1 &&
            X509_cmp_time(X509_get0_notAfter(ca.get()), &soon) > 0 &&
            X509_cmp_time(X509_get0_notAfter(server.get()), &soon) > 0;
  for (const char* host : kServerHosts) {
    ok = ok && X509_check_host(server.get(), host, 0, 0, nullptr) == 1;
  }
  // Failed checks may leave entries in the error queue, which OpenSSLError would otherwise report
  // for an unrelated failure.
  ERR_clear_error();
  return ok;
}

// Nothing is written until both certificates and all PEM texts exist, so an OpenSSL failure leaves
// the old files alone. If writing stops midway, for example with a new server key beside the old
// certificate, the key check in Reusable fails and the next call generates again.
bool Generate(const std::string& dir, const TestCertificates& out, std::string* error) {
  Key ca_key(EVP_EC_gen("P-256"));
  Key server_key(EVP_EC_gen("P-256"));
  if (!ca_key || !server_key) {
    *error = OpenSSLError("cannot generate a key");
    return false;
  }
  Cert ca = MakeCertificate(ca_key.get(), "Tessaro Test CA", nullptr, nullptr, true);
  if (!ca) {
    *error = OpenSSLError("cannot create the CA certificate");
    return false;
  }
  Cert server = MakeCertificate(server_key.get(), "localhost", ca.get(), ca_key.get(), false);
  if (!server) {
    *error = OpenSSLError("cannot create the server certificate");
    return false;
  }
  std::string ca_pem = CertPEM(ca.get());
  std::string ca_key_pem = KeyPEM(ca_key.get());
  std::string server_pem = CertPEM(server.get());
  std::string server_key_pem = KeyPEM(server_key.get());
  if (ca_pem.empty() || ca_key_pem.empty() || server_pem.empty() || server_key_pem.empty()) {
    *error = OpenSSLError("cannot encode PEM");
    return false;
  }
  // Keys first: a reader that sees the new certificates also finds the matching keys.
  return WriteFile(Join(dir, "ca-key.pem"), ca_key_pem, 0600, error) &&
         WriteFile(out.server_key, server_key_pem, 0600, error) &&
         WriteFile(out.server_cert, server_pem, 0644, error) &&
         WriteFile(out.ca_cert, ca_pem, 0644, error);
}

}  // namespace

bool EnsureTestCertificates(const std::string& dir, TestCertificates* out, std::string* error) {
  // An existing directory is fine and keeps its permissions; a new one is open to the owner only.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot create " + dir + ": " + std::strerror(errno);
    return false;
  }
  TestCertificates files;
  files.ca_cert = Join(dir, "ca.pem");
  files.server_cert = Join(dir, "server.pem");
  files.server_key = Join(dir, "server-key.pem");

  // Test processes running side by side may share the directory; one generates, the
  // others wait and reuse.
  std::string lock_path = Join(dir, ".lock");
  // The lock file is left in place after use. The lock belongs to the open descriptor, so closing
  // it below, or the process ending, releases it.
  int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) {
    *error = "cannot open " + lock_path + ": " + std::strerror(errno);
    return false;
  }
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  // The check runs with the lock held, so a process that waited sees the finished files and skips
  // generation. The caller's paths are filled in only on success.
  bool ok = Reusable(files) || Generate(dir, files, error);
  ::close(lock);
  if (ok) *out = files;
  return ok;
}

}  // namespace tq::testca
