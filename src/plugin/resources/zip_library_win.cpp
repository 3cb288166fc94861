#include "plugin/resources/zip_library.h"

namespace tq::plugin::resources {

// Windows has no libzip to open: the build links it in, so loading cannot fail.
const ZipLibrary* LoadZip(std::string* /*error*/) {
  static const ZipLibrary zip = {
      .open = zip_open,
      .get_num_entries = zip_get_num_entries,
      .stat_init = zip_stat_init,
      .stat_index = zip_stat_index,
      .file_get_external_attributes = zip_file_get_external_attributes,
      .fopen_index = zip_fopen_index,
      .fread = zip_fread,
      .fclose = zip_fclose,
      .file_strerror = zip_file_strerror,
      .strerror = zip_strerror,
      .error_init_with_code = zip_error_init_with_code,
      .error_strerror = zip_error_strerror,
      .error_fini = zip_error_fini,
      .discard = zip_discard,
  };
  return &zip;
}

}  // namespace tq::plugin::resources
