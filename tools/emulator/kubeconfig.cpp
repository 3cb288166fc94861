#include "emulator/kubeconfig.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <zip.h>

#include "emulator/openssl_handles.h"
#include "emulator/tokens.h"

namespace tq::emulator {
namespace {

// The text is copied because BIO_get_mem_data returns a pointer into the BIO's own buffer, which
// dies with the BIO.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, n > 0 ? static_cast<size_t>(n) : 0);
}

// A certificate for `common_name`, valid ten years, signed by `issuer_key` (self-signed
// when `issuer` is null).
CertPtr MakeCertificate(EVP_PKEY* key, const char* common_name, const char* organisation,
                        X509* issuer, EVP_PKEY* issuer_key) {
  CertPtr cert(X509_new());
  if (!cert) return nullptr;
  // The field counts from zero: 2 means X.509 v3, the version that allows the extension added
  // below.
  X509_set_version(cert.get(), 2);
  uint32_t serial = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
  // The shift clears the top bit, so the serial is not negative even where long has 32 bits:
  // 0xFFFFFFFF becomes 0x7FFFFFFF.
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(serial >> 1));
  // Starting an hour in the past lets a client whose clock runs slightly behind accept a new
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  // This pointer belongs to the certificate: entries added through it change the subject directly,
  // and it must not be freed.
  X509_NAME* name = X509_get_subject_name(cert.get());
  if (organisation != nullptr) {
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(organisation), -1, -1, 0);
  }
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // The subject must be complete by now, because a self-signed certificate takes a copy of it as
  // its issuer.
  X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer != nullptr ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
  // A verifier would reject the administrator's chain if the issuing certificate lacked CA:TRUE.
  X509_EXTENSION* ext =
      X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints,
                          issuer != nullptr ? "critical,CA:FALSE" : "critical,CA:TRUE");
  if (ext != nullptr) {
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers the fields and the extension set above.
  if (X509_sign(cert.get(), issuer_key, EVP_sha256()) == 0) return nullptr;
  return cert;
}

std::string CertPEM(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  return BioText(bio.get());
}

std::string KeyPEM(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // With no cipher given the key is written unencrypted, so it can be loaded without a passphrase.
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return BioText(bio.get());
}

std::string CAFileName(const model::Cluster& cluster) {
  return "ca-" + cluster.data_center + "-" + cluster.name + ".pem";
}

const std::string& ServerCA(const model::Cluster& cluster, const std::string& server_ca) {
  return server_ca.empty() ? cluster.ca_cert : server_ca;
}

std::string YAMLFileName(const model::Cluster& cluster) {
  return "kube-config-" + cluster.data_center + "-" + cluster.name + ".yml";
}

}  // namespace

// A cluster that has all three texts is left as it is. If one is missing, all three are made anew,
// since they only work as a matching set. The authority's key is not stored, so the same authority
// cannot sign another certificate later.
bool EnsureClusterCertificates(model::Cluster* cluster, std::string* error) {
  if (!cluster->ca_cert.empty() && !cluster->admin_cert.empty() && !cluster->admin_key.empty()) {
    return true;
  }
  KeyPtr ca_key(EVP_EC_gen("P-256"));
  KeyPtr admin_key(EVP_EC_gen("P-256"));
  if (!ca_key || !admin_key) {
    *error = "cannot generate a key for the cluster's certificates";
    return false;
  }
  std::string ca_name = cluster->name + " cluster CA";
  CertPtr ca = MakeCertificate(ca_key.get(), ca_name.c_str(), nullptr, nullptr, ca_key.get());
  if (!ca) {
    *error = "cannot create the cluster's authority";
    return false;
  }
  // Kubernetes reads the organisation as the user's group, and "system:masters" is its built-in
  // group with full rights.
  CertPtr admin =
      MakeCertificate(admin_key.get(), "admin", "system:masters", ca.get(), ca_key.get());
  if (!admin) {
    *error = "cannot create the cluster's administrator certificate";
    return false;
  }
  // The cluster is changed only after both certificates exist, so a failure above leaves its old
  // texts in place.
  cluster->ca_cert = CertPEM(ca.get());
  cluster->admin_cert = CertPEM(admin.get());
  cluster->admin_key = KeyPEM(admin_key.get());
  return true;
}

std::string KubeConfigYAML(const model::Cluster& cluster, bool admin, bool inline_data,
                           const std::string& id_token, const std::string& server_ca) {
  std::string user = admin ? "admin" : kUserEmail;
  std::string context = admin ? cluster.name + "-admin" : cluster.name;
  std::string y = "apiVersion: v1\nclusters:\n- name: " + cluster.name + "\n  cluster:\n";
  if (inline_data) {
    y += "    certificate-authority-data: " + Base64(ServerCA(cluster, server_ca)) + "\n";
  } else {
    y += "    certificate-authority: " + CAFileName(cluster) + "\n";
  }
  y += "    server: " + cluster.server_url + "\n";
  y += "contexts:\n- name: " + context + "\n  context:\n    cluster: " + cluster.name +
       "\n    user: " + user + "\n    namespace: default\n";
  y += "current-context: " + context + "\nkind: Config\npreferences: {}\n";
  y += "users:\n- name: " + user + "\n  user:\n";
  if (admin) {
    if (inline_data) {
      y += "    client-certificate-data: " + Base64(cluster.admin_cert) + "\n";
      y += "    client-key-data: " + Base64(cluster.admin_key) + "\n";
    } else {
      y += "    client-certificate: admin.pem\n    client-key: admin-key.pem\n";
    }
  } else {
    y += "    auth-provider:\n      name: oidc\n      config:\n        client-id: kube\n";
    y += "        id-token: " + id_token + "\n";
    y += std::string("        idp-issuer-url: ") + kIssuer + "\n";
  }
  return y;
}

std::vector<KubeConfigFile> KubeConfigFiles(const model::Cluster& cluster, bool admin,
                                            const std::string& id_token,
                                            const std::string& server_ca) {
  std::vector<KubeConfigFile> files;
  files.push_back(
      {YAMLFileName(cluster), KubeConfigYAML(cluster, admin, false, id_token, server_ca), 0644});
  files.push_back({CAFileName(cluster), ServerCA(cluster, server_ca), 0644});
  if (admin) {
    files.push_back({"admin.pem", cluster.admin_cert, 0644});
    files.push_back({"admin-key.pem", cluster.admin_key, 0600});
  }
  return files;
}

std::string KubeConfigDirectory(const model::Cluster& cluster, bool admin) {
  return "kubeConfig-" + cluster.name + (admin ? "-admin" : "");
}

bool BuildZip(const std::string& directory, const std::vector<KubeConfigFile>& files,
              std::string* zip, std::string* error) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (source == nullptr) {
    *error = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return false;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &ze);
  if (archive == nullptr) {
    *error = zip_error_strerror(&ze);
    // A failed open does not take over the source, so it still has to be freed here.
    zip_source_free(source);
    zip_error_fini(&ze);
    return false;
  }
  zip_error_fini(&ze);
  // The source must outlive the archive: its buffer is the result.
  zip_source_keep(source);
  bool ok = true;
  zip_int64_t dir = zip_dir_add(archive, directory.c_str(), ZIP_FL_ENC_UTF_8);
  ok = dir >= 0 && zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(dir), 0,
                                                    ZIP_OPSYS_UNIX, (040755u) << 16) == 0;
  for (const KubeConfigFile& file : files) {
    if (!ok) break;
    // The bytes are not copied here; libzip reads them in zip_close, so `files` must stay alive
    // and unchanged until then.
    zip_source_t* data = zip_source_buffer(archive, file.content.data(), file.content.size(), 0);
    std::string name = directory + "/" + file.name;
    zip_int64_t index =
        data == nullptr ? -1 : zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
    // The archive owns `data` only once zip_file_add has succeeded.
    if (index < 0) {
      if (data != nullptr) zip_source_free(data);
      ok = false;
      break;
    }
    // The upper 16 bits hold the Unix mode. 0100000 marks a regular file, so a mode of 0600 is
    // stored as 0100600.
    ok = zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                          ZIP_OPSYS_UNIX, (0100000u | file.mode) << 16) == 0;
  }
  if (!ok) {
    *error = zip_strerror(archive);
    // Discarding drops the archive's reference to the source, and the next call drops the one kept
    // above.
    zip_discard(archive);
    zip_source_free(source);
    return false;
  }
  // The archive is put together only here. On failure it stays open, so it must still be
  // discarded.
  if (zip_close(archive) != 0) {
    *error = zip_strerror(archive);
    zip_discard(archive);
    zip_source_free(source);
    return false;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  // The final size is known only after the close. A read that returns fewer bytes than that counts
  // as a failure.
  ok = zip_source_stat(source, &st) == 0 && zip_source_open(source) == 0;
  if (ok) {
    zip->assign(static_cast<size_t>(st.size), '\0');
    ok = zip_source_read(source, zip->data(), st.size) == static_cast<zip_int64_t>(st.size);
    zip_source_close(source);
  }
  if (!ok) *error = "cannot read the built archive";
  zip_source_free(source);
  return ok;
}

}  // namespace tq::emulator
