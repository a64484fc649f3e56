/*
 * Loads libcurl at run time and fills the table of functions through which http_get makes its curl
 * calls.
 */
#include "updater/curl_library.h"

#include "lib/shared_library.h"

namespace {

constexpr const char* kCurlLibrary = "libcurl.so.4";

const CurlApi* load_curl() {
  // Never closed: curl keeps global state for the rest of the process.
  void* library = open_shared_library(kCurlLibrary);
  if (!library) return nullptr;
  // Static, so that the pointer returned below stays valid after this function ends.
  static CurlApi api{};
  const bool complete = resolve_symbol(library, "curl_global_init", api.global_init) &&
                        resolve_symbol(library, "curl_easy_init", api.easy_init) &&
                        resolve_symbol(library, "curl_easy_cleanup", api.easy_cleanup) &&
                        resolve_symbol(library, "curl_easy_setopt", api.easy_setopt) &&
                        resolve_symbol(library, "curl_easy_perform", api.easy_perform) &&
                        resolve_symbol(library, "curl_easy_getinfo", api.easy_getinfo) &&
                        resolve_symbol(library, "curl_easy_strerror", api.easy_strerror);
  // The global set-up runs only once every symbol has been found, and has to come before the first
  // easy_init; a non-null table therefore means that curl is ready.
  if (!complete || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &api;
}

}  // namespace

const CurlApi* curl_api() { return load_once<CurlApi, load_curl>(); }
