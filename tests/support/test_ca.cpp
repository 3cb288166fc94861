#include "tests/support/test_ca.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace tq::test {

namespace {

// A CA of the test process's own, in a directory removed when the process ends: test
// processes running side by side share no file and no lock.
struct OwnCertificates {
  OwnCertificates() {
    std::string error;
    made = testca::EnsureTestCertificates(dir.path(), &files, &error);
    EXPECT_TRUE(made) << "test certificates in " << dir.path() << ": " << error;
  }
  ScopedTempDir dir{"tq-test-ca"};
  testca::TestCertificates files;
  bool made = false;
};

}  // namespace

const testca::TestCertificates& SharedTestCertificates() {
  static OwnCertificates certificates;
  return certificates.files;
}

}  // namespace tq::test
