/*
 * Opens libzip at run time and fills a table of its functions for callers. The first LoadZip call
 * does the loading and symbol lookup inside a static initialiser; later calls only read the stored
 * error text and table.
 */
#include "plugin/resources/zip_library.h"

#include <dlfcn.h>

#ifndef TQ_LIBZIP_LIBRARY
#error "TQ_LIBZIP_LIBRARY must name the libzip library the headers belong to"
#endif

namespace tq::plugin::resources {
namespace {

template <typename F>
void Resolve(void* library, const char* symbol, F* out, std::string* missing) {
  *out = reinterpret_cast<F>(dlsym(library, symbol));
  // Only the first absent symbol is kept for the message; the lookups after it still run.
  if (*out == nullptr && missing->empty()) *missing = symbol;
}

}  // namespace

const ZipLibrary* LoadZip(std::string* error) {
  static ZipLibrary zip;
  // Static initialisation runs this once even when threads call together; the others wait until it
  // has finished.
  static std::string load_error = [] {
    const std::string name = TQ_LIBZIP_LIBRARY;
    void* library = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
      // dlerror clears its message when read, so the text is fetched once and then tested for
      // null.
      const char* why = dlerror();
      return "cannot load the archive library " + name + ": " + (why ? why : "unknown error");
    }
    std::string missing;
    Resolve(library, "zip_open", &zip.open, &missing);
    Resolve(library, "zip_get_num_entries", &zip.get_num_entries, &missing);
    Resolve(library, "zip_stat_init", &zip.stat_init, &missing);
    Resolve(library, "zip_stat_index", &zip.stat_index, &missing);
    Resolve(library, "zip_file_get_external_attributes", &zip.file_get_external_attributes,
            &missing);
    Resolve(library, "zip_fopen_index", &zip.fopen_index, &missing);
    Resolve(library, "zip_fread", &zip.fread, &missing);
    Resolve(library, "zip_fclose", &zip.fclose, &missing);
    Resolve(library, "zip_file_strerror", &zip.file_strerror, &missing);
    Resolve(library, "zip_strerror", &zip.strerror, &missing);
    Resolve(library, "zip_error_init_with_code", &zip.error_init_with_code, &missing);
    Resolve(library, "zip_error_strerror", &zip.error_strerror, &missing);
    Resolve(library, "zip_error_fini", &zip.error_fini, &missing);
    Resolve(library, "zip_discard", &zip.discard, &missing);
    // The library stays open for the life of the process, also after a failure.
    return missing.empty() ? std::string() : "the archive library " + name + " lacks " + missing;
  }();
  // One unresolved symbol is enough to make load_error non-empty, so callers never receive a
  // partly filled table.
  if (!load_error.empty()) {
    *error = load_error;
    return nullptr;
  }
  return &zip;
}

}  // namespace tq::plugin::resources
