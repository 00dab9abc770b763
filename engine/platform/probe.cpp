// The reachability probe on libcurl: connect only, with one time-out over resolving and
// connecting; nothing is sent.
#include "engine/platform/probe.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/log.h"

namespace engine::http {

namespace {
// Names, IPv4 and bracketed IPv6 addresses: nothing that could change the URL built from it.
bool plainHost(const std::string& h) {
  return !h.empty() && h.size() < 256 && std::all_of(h.begin(), h.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
         });
}
}  // namespace

bool reachable(const std::string& host, int port, double timeoutMs) {
  if (!plainHost(host) || port < 1 || port > 65535) {
    logLine("reachable: refused host '" + host + "' port " + std::to_string(port));
    return false;
  }
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) return false;
  CURL* c = curl_easy_init();
  if (!c) return false;
  long ms = std::max(1L, static_cast<long>(std::lround(std::isfinite(timeoutMs) ? timeoutMs : 2000)));
  std::string url = "http://" + host + ":" + std::to_string(port) + "/";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, ms);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // a direct connection is what is asked about
  CURLcode rc = curl_easy_perform(c);
  curl_easy_cleanup(c);
  return rc == CURLE_OK;
}

}  // namespace engine::http
