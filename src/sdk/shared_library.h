// Looking up the functions of a library opened at run time.
#pragma once

#include <string>
#include <vector>

namespace tq {

/// Opens the first of `names` (SONAMEs of one library, as distributions name it) that
/// loads, and names it in `*opened`. None: null, and `*error` = "The library A or B could
/// not be loaded: " followed by the loader's reason for the first name.
void* OpenLibrary(const std::vector<std::string>& names, std::string* opened, std::string* error);

/// The address of `symbol` in `library`, or null.
void* FindSymbol(void* library, const char* symbol);

/// Sets `*out` to `symbol` in `library`; when it is missing, names it in `*missing` unless
/// an earlier one is named there already.
template <typename F>
void ResolveSymbol(void* library, const char* symbol, F* out, std::string* missing) {
  *out = reinterpret_cast<F>(FindSymbol(library, symbol));
  if (*out == nullptr && missing->empty()) *missing = symbol;
}

}  // namespace tq
