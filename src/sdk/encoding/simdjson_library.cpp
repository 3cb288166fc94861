#include "sdk/encoding/simdjson_library.h"

#include <dlfcn.h>
#include <simdjson.h>

#ifndef TQ_SIMDJSON_LIBRARY
#error "TQ_SIMDJSON_LIBRARY must name the simdjson library the headers belong to"
#endif

namespace tq {
namespace {

using ActiveImplementation = simdjson::internal::atomic_ptr<const simdjson::implementation>&();

ActiveImplementation* active = nullptr;

}  // namespace

bool LoadSimdjson() {
  static bool loaded = [] {
    void* library = dlopen(TQ_SIMDJSON_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return false;
    // The headers' inline parser code calls into the library through this one function.
    active = reinterpret_cast<ActiveImplementation*>(
        dlsym(library, "_ZN8simdjson25get_active_implementationEv"));
    return active != nullptr;
  }();
  return loaded;
}

}  // namespace tq

// The one symbol of the library the inline parser code refers to, resolved at run time.
// Only reached through a parser, which is only built after LoadSimdjson succeeded.
namespace simdjson {
internal::atomic_ptr<const implementation>& get_active_implementation() {
  return tq::active();
}
}  // namespace simdjson
