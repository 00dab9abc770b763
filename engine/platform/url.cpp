// Link opening: scheme checks, the desktop opener started without a shell, and the local store
// page in the web pop-up.
#include "engine/platform/url.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/platform/system.h"
#include "engine/ui/webpopup.h"

namespace engine {

namespace {

// Decides whether a link may be opened and sends it to one of three places: the installed hook,
// the local store page, or an external opener program. Both public calls run the same check first,
// so a hook does not see a refused link. The hook is tested before the store scheme and therefore
// takes store links as well. It lives in a function-local static shared by the whole process.
OpenUrlHook& hook() {
  static OpenUrlHook h;
  return h;
}

std::string schemeOf(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string s = url.substr(0, colon);
  for (char& c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return s;
}

bool isStoreLink(const std::string& url) { return schemeOf(url) == kStoreScheme; }

bool allowed(const std::string& url) {
  if (url.empty() || url[0] == '-') return false;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return false;
  std::string s = schemeOf(url);
  return s == "http" || s == "https" || s == "mailto" || s == kStoreScheme;
}

std::string opener() {
  std::string o;
  if (getEnv("ZV_URL_OPENER", o) && !o.empty()) return o;
  return "xdg-open";
}

bool openerFound(const std::string& prog) {
  if (prog.find('/') != std::string::npos) return access(prog.c_str(), X_OK) == 0;
  std::string path;
  if (!getEnv("PATH", path)) return false;
  size_t start = 0;
  // The bound includes path.size(), and the last entry sets start one past it, which ends the
  // loop. Empty entries are skipped, not taken as the current directory.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + prog).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string htmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The store page: the link's store and app page as text, in the web pop-up.
bool showStorePage(const std::string& url) {
  std::string rest = url.substr(url.find(':') + 1);
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  std::string store = rest.substr(0, rest.find('/'));
  // Both parts come from the link, so they are escaped to show as text and not as markup.
  std::string page = "<h1>Store</h1><p>" + htmlEscape(store) + "</p><p>App page: " +
                     htmlEscape(rest.substr(store.size())) + "</p><p>(a local stand-in for the store)</p>";
  const std::string name = "store-page.html";
  std::string err;
  if (!writeFileAtomic(dirPath(Dir::Temporary) + "/" + name, page, &err)) {
    logLine("openURL: cannot write the store page: " + err);
    return false;
  }
  // The pop-up starts at the screen's top left in content units, which may be negative under
  // letterboxing, and so covers the bars too.
  const auto& s = screen();
  double x = s.screenOriginX, y = s.screenOriginY;
  return showWebPopup(x, y, s.actualContentWidth, s.actualContentHeight, name, {.baseUrl = Dir::Temporary});
}

bool startOpener(const std::string& url) {
  std::string prog = opener(), err;
  if (startProgram(prog, {url}, &err)) return true;
  logLine("openURL: cannot start " + prog + ": " + err);
  return false;
}

}  // namespace

bool canOpenURL(const std::string& url) {
  if (!allowed(url)) return false;
  // Neither a hook nor the store page needs an external program, so the search for one is skipped.
  if (hook() || isStoreLink(url)) return true;
  return openerFound(opener());
}

bool openURL(const std::string& url) {
  if (!allowed(url)) {
    logLine("openURL: refused a link that is not http, https, mailto or a store link");
    return false;
  }
  if (hook()) return hook()(url);
  if (isStoreLink(url)) return showStorePage(url);
  return startOpener(url);
}

void setOpenURLHook(OpenUrlHook h) { hook() = std::move(h); }

}  // namespace engine
