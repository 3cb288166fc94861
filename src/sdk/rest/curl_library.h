#pragma once

#include <curl/curl.h>

#include <string>

#include "sdk/error.h"

namespace tq::sdk::rest {

/// The few libcurl functions the transport uses, resolved from the shared library.
struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  curl_version_info_data* (*version_info)(CURLversion age);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  void (*easy_reset)(CURL* handle);
  void (*easy_cleanup)(CURL* handle);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
};

/// libcurl, opened on first use, so that a process that sends nothing never loads it
/// (nor OpenSSL behind it). Null with `error` set when it cannot be loaded: fault
/// kLibrary, and a reason that names the library; the outcome of the first attempt is kept
/// for the process. Threads may call it at once: one loads, the others wait for it.
const CurlLibrary* LoadCurl(Error* error);

/// The shared library the first request opens ("libcurl.so.4"); a change after the first
/// request has no effect.
void SetCurlLibraryName(const std::string& name);

}  // namespace tq::sdk::rest
