// tq_trust_ca.exe --add|--remove CA-FILE: adds the PEM certificate in CA-FILE to the machine's
// trusted roots, or takes it out again. The Wine tests give their Wine prefix the emulator's
// test CA with it, since tessaro.exe trusts the Windows store only, and take it out when done.
#include <windows.h>
// after windows.h, which it needs
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  bool add = argc == 3 && std::strcmp(argv[1], "--add") == 0;
  if (argc != 3 || (!add && std::strcmp(argv[1], "--remove") != 0)) {
    std::fprintf(stderr, "usage: tq_trust_ca --add|--remove CA-FILE\n");
    return 2;
  }
  const char* file = argv[2];
  std::ifstream in(file, std::ios::binary);
  std::stringstream pem;
  pem << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "tq_trust_ca: cannot read %s\n", file);
    return 1;
  }
  std::string text = pem.str();
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                            nullptr)) {
    std::fprintf(stderr, "tq_trust_ca: %s holds no PEM certificate\n", file);
    return 1;
  }
  std::vector<BYTE> der(size);
  CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                       nullptr);
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
  if (store == nullptr) {
    std::fprintf(stderr, "tq_trust_ca: cannot open the root store (%lu)\n", GetLastError());
    return 1;
  }
  bool ok;
  if (add) {
    ok = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                          CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  } else {
    PCCERT_CONTEXT wanted = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
    PCCERT_CONTEXT found = wanted == nullptr
                               ? nullptr
                               : CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                            CERT_FIND_EXISTING, wanted, nullptr);
    // Deleting frees the context it is given.
    ok = found != nullptr && CertDeleteCertificateFromStore(found);
    if (wanted != nullptr) CertFreeCertificateContext(wanted);
  }
  if (!ok) {
    std::fprintf(stderr, "tq_trust_ca: the root store refused to %s the certificate (%lu)\n",
                 add ? "add" : "remove", GetLastError());
    return 1;
  }
  CertCloseStore(store, 0);
  return 0;
}
