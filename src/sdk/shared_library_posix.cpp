#include <dlfcn.h>

#include "sdk/shared_library.h"

namespace tq {

void* OpenLibrary(const std::vector<std::string>& names, std::string* opened, std::string* error) {
  std::string first_reason, listed;
  for (size_t i = 0; i < names.size(); ++i) {
    // Lazy binding resolves only the symbols that are called, not all of those of the
    // library and the many it depends on, up front.
    if (void* library = dlopen(names[i].c_str(), RTLD_LAZY | RTLD_LOCAL)) {
      *opened = names[i];
      return library;
    }
    const char* why = dlerror();
    if (i == 0) first_reason = why ? why : "unknown error";
    if (i > 0) listed += i + 1 == names.size() ? " or " : ", ";
    listed += names[i];
  }
  *error = "The library " + listed + " could not be loaded: " + first_reason;
  return nullptr;
}

void* FindSymbol(void* library, const char* symbol) {
  return dlsym(library, symbol);
}

}  // namespace tq
