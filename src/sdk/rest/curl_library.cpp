/*
 * Opens the libcurl shared library at run time and fills a table of function pointers from it. The
 * first LoadCurl call does the work and keeps the outcome in static variables, which later calls
 * answer from. SetCurlLibraryName therefore has to run before that first call.
 */
#include "sdk/rest/curl_library.h"

#include "sdk/rest/transport.h"
#include "sdk/shared_library.h"

namespace tq::sdk::rest {
namespace {

// A function-local static is built on first use, so the name can also be set while other files'
// globals are still being initialised.
std::string& LibraryName() {
  static std::string name = "libcurl.so.4";
  return name;
}

}  // namespace

void SetCurlLibraryName(const std::string& name) {
  // Has no effect once LoadCurl has made its attempt, because the name is read only there.
  LibraryName() = name;
}

const CurlLibrary* LoadCurl(Error* error) {
  static CurlLibrary curl;
  static std::string load_error;  // names the library
  static bool tried = false;
  static bool loaded = false;
  if (!tried) {
    // Set before the outcome is known, so a failed load is not tried again.
    tried = true;
    std::string name;
    void* library = OpenLibrary({LibraryName()}, &name, &load_error);
    if (library != nullptr) {
      std::string missing;
      ResolveSymbol(library, "curl_global_init", &curl.global_init, &missing);
      ResolveSymbol(library, "curl_version_info", &curl.version_info, &missing);
      ResolveSymbol(library, "curl_easy_init", &curl.easy_init, &missing);
      ResolveSymbol(library, "curl_easy_setopt", &curl.easy_setopt, &missing);
      ResolveSymbol(library, "curl_easy_perform", &curl.easy_perform, &missing);
      ResolveSymbol(library, "curl_easy_getinfo", &curl.easy_getinfo, &missing);
      ResolveSymbol(library, "curl_easy_reset", &curl.easy_reset, &missing);
      ResolveSymbol(library, "curl_easy_cleanup", &curl.easy_cleanup, &missing);
      ResolveSymbol(library, "curl_easy_strerror", &curl.easy_strerror, &missing);
      ResolveSymbol(library, "curl_slist_append", &curl.slist_append, &missing);
      ResolveSymbol(library, "curl_slist_free_all", &curl.slist_free_all, &missing);
      // Tested before any call through the table, since a symbol that was not found leaves no
      // function to call.
      if (!missing.empty()) {
        load_error = name + ": lacks " + missing;
      } else if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        load_error = name + ": failed to initialise";
      } else {
        const curl_version_info_data* info = curl.version_info(CURLVERSION_NOW);
        // The features field is a bit mask; without the SSL bit this libcurl could not serve https
        // URLs.
        if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
          load_error = name + ": has no TLS support";
        } else {
          loaded = true;
        }
      }
      // The library stays open for the life of the process, also after a failure.
    }
  }
  // Reached on every call, so each caller gets its own Error built from the kept text.
  if (!loaded) {
    *error = MakeError(load_error);
    error->fault = TransportFault::kLibrary;
    error->reason = load_error;
    return nullptr;
  }
  return &curl;
}

}  // namespace tq::sdk::rest
