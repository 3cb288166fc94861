/*
 * Holds one process-wide test hook, guarded by a mutex.
 */
#include "sdk/configuration/atomic_file.h"

#include <mutex>

namespace tq::sdk::configuration {
namespace {

std::mutex fault_mu;
WriteFileFault fault_hook;

}  // namespace

MaybeError InjectedWriteFault(const std::string& step) {
  // The lock stays held while the hook runs, so a hook must not install another.
  std::lock_guard<std::mutex> lock(fault_mu);
  if (!fault_hook) return std::nullopt;
  return fault_hook(step);
}

void SetWriteFileFaultForTesting(WriteFileFault fault) {
  std::lock_guard<std::mutex> lock(fault_mu);
  fault_hook = std::move(fault);
}

}  // namespace tq::sdk::configuration
