// Small file helpers the tests share.
#pragma once

#include <string>
#include <vector>

namespace tq::test {

/// The whole content of `path`, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::string& path);

/// Makes `path` (not a link's target) look last changed `seconds` ago; fails the test when
/// it cannot.
void Age(const std::string& path, int seconds);

/// The shells that evaluate an export line: bash and dash always, zsh where it is installed.
std::vector<std::string> Shells();

}  // namespace tq::test
