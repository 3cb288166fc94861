// Owning pointers to the OpenSSL objects the emulator makes and reads.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace tq::emulator {

struct OpenSSLFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(X509_STORE* p) const { X509_STORE_free(p); }
  void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
};

using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSSLFree>;
using CertPtr = std::unique_ptr<X509, OpenSSLFree>;
using BioPtr = std::unique_ptr<BIO, OpenSSLFree>;
using StorePtr = std::unique_ptr<X509_STORE, OpenSSLFree>;
using StoreContextPtr = std::unique_ptr<X509_STORE_CTX, OpenSSLFree>;

}  // namespace tq::emulator
