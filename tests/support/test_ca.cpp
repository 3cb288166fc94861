/*
 * Keeps one set of certificates per process and fills it on the first call that succeeds.
 */
#include "tests/support/test_ca.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tq::test {

const testca::TestCertificates& SharedTestCertificates() {
  static testca::TestCertificates certificates;
  static bool made = false;
  // `made` stays false after a failure, so the next call tries again and fails its own test too.
  // An empty TQ_BINARY_DIR counts as unset.
  if (!made) {
    const char* binary_dir = std::getenv("TQ_BINARY_DIR");
    std::string dir = binary_dir != nullptr && *binary_dir != '\0'
                          ? std::string(binary_dir) + "/test-ca"
                          : "/tmp/tq-test-ca-" + std::to_string(::getuid());
    std::string error;
    made = testca::EnsureTestCertificates(dir, &certificates, &error);
    EXPECT_TRUE(made) << "test certificates in " << dir << ": " << error;
  }
  return certificates;
}

}  // namespace tq::test
