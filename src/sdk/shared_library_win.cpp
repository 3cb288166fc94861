#include <windows.h>

#include "sdk/shared_library.h"
#include "sdk/wide_text.h"

namespace tq {

void* OpenLibrary(const std::vector<std::string>& names, std::string* opened, std::string* error) {
  std::string first_reason, listed;
  for (size_t i = 0; i < names.size(); ++i) {
    // Only the system directories and the executable's own: never the current directory,
    // from which a planted DLL would be loaded.
    HMODULE library =
        LoadLibraryExW(sdk::Widen(names[i]).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library != nullptr) {
      *opened = names[i];
      return reinterpret_cast<void*>(library);
    }
    if (i == 0) first_reason = names[i] + ": " + sdk::SystemErrorText(GetLastError());
    if (i > 0) listed += i + 1 == names.size() ? " or " : ", ";
    listed += names[i];
  }
  *error = "The library " + listed + " could not be loaded: " + first_reason;
  return nullptr;
}

void* FindSymbol(void* library, const char* symbol) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

}  // namespace tq
