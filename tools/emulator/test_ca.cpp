#include "emulator/test_ca.h"

namespace tq::testca {

bool EnsureTestCertificates(const std::string&, TestCertificates*, std::string* error) {
  *error = "not implemented";
  return false;
}

}  // namespace tq::testca
