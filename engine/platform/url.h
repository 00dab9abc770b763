// Opening links: the desktop's opener for web and mail links, and the local store pages.
//
//   engine::openURL("https://example.org/help");   // runs the desktop opener, no shell
//   engine::canOpenURL("ftp://x");                 // false: not a scheme this opens
//
// Only http, https, mailto and the local store scheme (kStoreScheme) are opened, and never a
// text that starts with "-" (an opener would read it as an option). The opener ("xdg-open",
// or $ZV_URL_OPENER) is started directly with the link as its one argument. A store link
// ("zvstore://...") is not handed to any program: it shows a local store page in the web
// pop-up. Tests set a hook, which then takes every link that would be opened, so no program
// starts.
#pragma once
#include <functional>
#include <string>

namespace engine {

inline constexpr const char* kStoreScheme = "zvstore";

// True when url is a link openURL would act on (its scheme is allowed and, for the desktop
// opener, one can be found).
bool canOpenURL(const std::string& url);
// Opens the link; false (with a diagnostic) when it is refused or the opener cannot start.
bool openURL(const std::string& url);

// Replaces starting the opener and showing store pages: the hook gets every link that passed
// the checks and its answer is openURL's. An empty hook restores the real opener.
using OpenUrlHook = std::function<bool(const std::string& url)>;
void setOpenURLHook(OpenUrlHook hook);

}  // namespace engine
