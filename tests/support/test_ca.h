#pragma once

#include "emulator/test_ca.h"

namespace tq::test {

/// The test authority and loopback server certificate, made once per test process in a
/// temporary directory of its own, removed when the process ends; shared by the process's
/// tests. Fails the calling test when they cannot be made.
const testca::TestCertificates& SharedTestCertificates();

}  // namespace tq::test
