#include "plugin/resources/zip_library.h"
#include "sdk/shared_library.h"

#ifndef TQ_LIBZIP_LIBRARY
#error "TQ_LIBZIP_LIBRARY must name the libzip library the headers belong to"
#endif

namespace tq::plugin::resources {

const ZipLibrary* LoadZip(std::string* error) {
  static ZipLibrary zip;
  static std::string load_error = [] {
    // The name the headers came with first, then the other one: the Debian family names
    // libzip libzip.so.4, the Red Hat family libzip.so.5; the functions used here are in
    // both.
    std::vector<std::string> names = {TQ_LIBZIP_LIBRARY};
    for (const char* other : {"libzip.so.5", "libzip.so.4"}) {
      if (names[0] != other) names.push_back(other);
    }
    std::string name, error;
    void* library = OpenLibrary(names, &name, &error);
    if (library == nullptr) return error;
    std::string missing;
    ResolveSymbol(library, "zip_open", &zip.open, &missing);
    ResolveSymbol(library, "zip_get_num_entries", &zip.get_num_entries, &missing);
    ResolveSymbol(library, "zip_stat_init", &zip.stat_init, &missing);
    ResolveSymbol(library, "zip_stat_index", &zip.stat_index, &missing);
    ResolveSymbol(library, "zip_file_get_external_attributes", &zip.file_get_external_attributes,
                  &missing);
    ResolveSymbol(library, "zip_fopen_index", &zip.fopen_index, &missing);
    ResolveSymbol(library, "zip_fread", &zip.fread, &missing);
    ResolveSymbol(library, "zip_fclose", &zip.fclose, &missing);
    ResolveSymbol(library, "zip_file_strerror", &zip.file_strerror, &missing);
    ResolveSymbol(library, "zip_strerror", &zip.strerror, &missing);
    ResolveSymbol(library, "zip_error_init_with_code", &zip.error_init_with_code, &missing);
    ResolveSymbol(library, "zip_error_strerror", &zip.error_strerror, &missing);
    ResolveSymbol(library, "zip_error_fini", &zip.error_fini, &missing);
    ResolveSymbol(library, "zip_discard", &zip.discard, &missing);
    // The library stays open for the life of the process, also after a failure.
    return missing.empty() ? std::string() : "the archive library " + name + " lacks " + missing;
  }();
  if (!load_error.empty()) {
    *error = load_error;
    return nullptr;
  }
  return &zip;
}

}  // namespace tq::plugin::resources
