#pragma once

#include <string>

namespace tq::test {

/// Creates a new empty directory "<system temp>/<prefix>-XXXXXX" and returns its path; the
/// caller removes it. Fails the test when it cannot.
std::string MakeTempDir(const std::string& prefix);

}  // namespace tq::test
