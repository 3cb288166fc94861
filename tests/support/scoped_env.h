#pragma once

#include <cstdlib>
#include <string>

namespace tq::test {

/// Sets an environment variable of this process, or removes it when `value` is null. On
/// Windows an empty value removes it as well, which the product reads as unset alike.
void SetEnvVar(const char* name, const char* value);

/// Sets (or, with a null value, removes) an environment variable until the end of the
/// scope, then restores what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    SetEnvVar(name, value);
  }
  ~ScopedEnv() { SetEnvVar(name_.c_str(), had_ ? old_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace tq::test
