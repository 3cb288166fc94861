// Looking up the functions of a library opened at run time with dlopen.
#pragma once

#include <dlfcn.h>

#include <string>

namespace tq {

/// Sets `*out` to `symbol` in `library`; when it is missing, names it in `*missing` unless
/// an earlier one is named there already.
template <typename F>
void ResolveSymbol(void* library, const char* symbol, F* out, std::string* missing) {
  *out = reinterpret_cast<F>(dlsym(library, symbol));
  if (*out == nullptr && missing->empty()) *missing = symbol;
}

}  // namespace tq
