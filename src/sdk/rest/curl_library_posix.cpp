#include "sdk/rest/curl_library.h"
#include "sdk/rest/transport.h"
#include "sdk/shared_library.h"

namespace tq::sdk::rest {
namespace {

std::string& LibraryName() {
  static std::string name = "libcurl.so.4";
  return name;
}

struct LoadedCurl {
  CurlLibrary curl{};
  bool ok = false;
  std::string error;  // names the library
};

LoadedCurl OpenCurl() {
  LoadedCurl loaded;
  CurlLibrary& curl = loaded.curl;
  std::string name;
  void* library = OpenLibrary({LibraryName()}, &name, &loaded.error);
  if (library == nullptr) return loaded;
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
  // The library stays open for the life of the process, also after a failure.
  if (!missing.empty()) {
    loaded.error = name + ": lacks " + missing;
  } else if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.error = name + ": failed to initialise";
  } else {
    const curl_version_info_data* info = curl.version_info(CURLVERSION_NOW);
    if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
      loaded.error = name + ": has no TLS support";
    } else {
      loaded.ok = true;
    }
  }
  return loaded;
}

}  // namespace

void SetCurlLibraryName(const std::string& name) {
  LibraryName() = name;
}

const CurlLibrary* LoadCurl(Error* error) {
  // Threads that share a transport may all come here first; a function-local static is
  // initialised once, the others wait. Not std::call_once: an exception would unwind
  // through the C frames of pthread_once.
  static const LoadedCurl loaded = OpenCurl();
  if (!loaded.ok) {
    *error = MakeError(loaded.error);
    error->fault = TransportFault::kLibrary;
    error->reason = loaded.error;
    return nullptr;
  }
  return &loaded.curl;
}

}  // namespace tq::sdk::rest
