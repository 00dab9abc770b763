// The libcurl functions the engine calls (http.cpp, probe.cpp), defined here under their own
// names and forwarded to libcurl, which is loaded on the first of them. The HTTP stack (libcurl
// and its TLS, compression, name and authentication libraries, a few dozen in all) then costs
// start-up nothing; a run loads it with its first request or probe.
//
// When libcurl cannot be loaded each function gives libcurl's own failure value (no handle, an
// error code), so requests fail with a diagnostic instead of the program failing to start.
#define CURL_DISABLE_TYPECHECK 1  // the type-checking macros would stand in for the definitions
#include <curl/curl.h>

#include <cstdarg>

#include "engine/platform/lazylib.h"

#ifndef ZV_CURL_SONAME
#define ZV_CURL_SONAME "libcurl.so.4"
#endif

namespace {
template <class F>
F* resolve(const char* name) {
  return reinterpret_cast<F*>(engine::lazylib::symbol(ZV_CURL_SONAME, name));
}
}  // namespace

// Each function looks its target up once (thread-safe), on its first call.
#define ZV_REAL(name) static auto* const real = resolve<decltype(::name)>(#name)

extern "C" {

CURLcode curl_global_init(long flags) {
  ZV_REAL(curl_global_init);
  return real ? real(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup(void) {
  ZV_REAL(curl_global_cleanup);
  if (real) real();
}

CURL* curl_easy_init(void) {
  ZV_REAL(curl_easy_init);
  return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
  ZV_REAL(curl_easy_cleanup);
  if (real) real(curl);
}

// libcurl reads an option's one argument by the range the option's number lies in; so does this.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  ZV_REAL(curl_easy_setopt);
  if (!real) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, option);
  CURLcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    rc = real(curl, option, va_arg(ap, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = real(curl, option, va_arg(ap, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    using AnyFunction = void (*)(void);
    rc = real(curl, option, va_arg(ap, AnyFunction));
  } else if (option < CURLOPTTYPE_BLOB) {
    rc = real(curl, option, va_arg(ap, curl_off_t));
  } else {
    rc = real(curl, option, va_arg(ap, void*));  // a struct curl_blob*
  }
  va_end(ap);
  return rc;
}

// Every CURLINFO takes one pointer to where the answer goes.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  ZV_REAL(curl_easy_getinfo);
  if (!real) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, info);
  CURLcode rc = real(curl, info, va_arg(ap, void*));
  va_end(ap);
  return rc;
}

CURLcode curl_easy_perform(CURL* curl) {
  ZV_REAL(curl_easy_perform);
  return real ? real(curl) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
  ZV_REAL(curl_easy_strerror);
  return real ? real(code) : "the HTTP library (" ZV_CURL_SONAME ") could not be loaded";
}

CURLM* curl_multi_init(void) {
  ZV_REAL(curl_multi_init);
  return real ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  ZV_REAL(curl_multi_cleanup);
  return real ? real(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  ZV_REAL(curl_multi_add_handle);
  return real ? real(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  ZV_REAL(curl_multi_remove_handle);
  return real ? real(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  ZV_REAL(curl_multi_perform);
  if (!real && running) *running = 0;
  return real ? real(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms,
                          int* ret) {
  ZV_REAL(curl_multi_poll);
  if (!real && ret) *ret = 0;
  return real ? real(multi, extra_fds, extra_nfds, timeout_ms, ret) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* msgs_in_queue) {
  ZV_REAL(curl_multi_info_read);
  if (!real && msgs_in_queue) *msgs_in_queue = 0;
  return real ? real(multi, msgs_in_queue) : nullptr;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* data) {
  ZV_REAL(curl_slist_append);
  return real ? real(list, data) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
  ZV_REAL(curl_slist_free_all);
  if (real) real(list);
}

}  // extern "C"
