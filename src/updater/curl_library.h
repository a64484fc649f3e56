#pragma once
// libcurl, loaded the first time the program makes an HTTP request. Linking
// it would load it and the twenty-odd libraries it depends on (TLS, Kerberos,
// LDAP, SSH and others, some with start-up work of their own) into every
// process at start, for a feature used once in a while.

#include <curl/curl.h>

struct CurlApi {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* handle);
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
};

// The loaded library with curl_global_init done, or null when it cannot be
// loaded or initialised. Loaded once per process; the table never changes
// afterwards.
const CurlApi* curl_api();
