#pragma once

#include "emulator/test_ca.h"

namespace tq::test {

/// The test authority and loopback server certificate, made once in a directory shared by
/// the test processes ("$TQ_BINARY_DIR/test-ca", or one below the temporary directory).
/// Fails the calling test when they cannot be made.
const testca::TestCertificates& SharedTestCertificates();

}  // namespace tq::test
