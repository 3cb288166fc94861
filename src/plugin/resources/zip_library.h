#pragma once

#include <zip.h>

#include <string>

namespace tq::plugin::resources {

/// The libzip functions the configuration unpacking uses, resolved from the shared library.
struct ZipLibrary {
  zip_t* (*open)(const char* path, int flags, int* error);
  zip_int64_t (*get_num_entries)(zip_t* archive, zip_flags_t flags);
  void (*stat_init)(zip_stat_t* stat);
  int (*stat_index)(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat);
  int (*file_get_external_attributes)(zip_t* archive, zip_uint64_t index, zip_flags_t flags,
                                      zip_uint8_t* opsys, zip_uint32_t* attributes);
  zip_file_t* (*fopen_index)(zip_t* archive, zip_uint64_t index, zip_flags_t flags);
  zip_int64_t (*fread)(zip_file_t* file, void* buffer, zip_uint64_t size);
  int (*fclose)(zip_file_t* file);
  const char* (*file_strerror)(zip_file_t* file);
  const char* (*strerror)(zip_t* archive);
  void (*error_init_with_code)(zip_error_t* error, int code);
  const char* (*error_strerror)(zip_error_t* error);
  void (*error_fini)(zip_error_t* error);
  void (*discard)(zip_t* archive);
};

/// libzip, opened on first use: linked, it would load OpenSSL's libcrypto into every start
/// of the plug-in. Null with `error` set when it cannot be loaded; the outcome of the first
/// attempt is kept for the process.
const ZipLibrary* LoadZip(std::string* error);

}  // namespace tq::plugin::resources
