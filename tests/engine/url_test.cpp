// Opening links: which links are acted on, the recording hook that starts no program, and the
// local store page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/platform/url.h"
#include "engine/ui/webpopup.h"
#include "support/headless.h"
#include "support/log_capture.h"

using namespace engine;

TEST(OpenURL, OnlyWebMailAndStoreLinksReachTheOpener) {
  zvtest::HeadlessApp app({.render = false});
  std::vector<std::string> opened;
  setOpenURLHook([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  zvtest::LogCapture logs;
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://example.org/a?b=c", true}, {"http://example.org", true},  {"mailto:a@example.org", true},
      {"zvstore://android/x", true},       {"HTTPS://EXAMPLE.ORG", true}, {"-https://example.org", false},
      {"--help", false},                   {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
      {"ftp://example.org", false},        {"", false},                   {"example.org", false},
      {"https://example.org/\nx", false},
  };
  for (auto& c : cases) {
    opened.clear();
    EXPECT_EQ(openURL(c.url), c.opens) << c.url;
    EXPECT_EQ(canOpenURL(c.url), c.opens) << c.url;
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
  }
  setOpenURLHook(nullptr);
}

TEST(OpenURL, StoreLinkShowsTheLocalStorePage) {
  zvtest::HeadlessApp app({.render = false});
  setOpenURLHook(nullptr);
  ASSERT_TRUE(openURL("zvstore://android/store/apps/details?id=com.example.<game>"));
  EXPECT_TRUE(webPopupOpen());
  std::string text = currentWebPopupText();
  EXPECT_NE(text.find("android"), std::string::npos) << text;
  EXPECT_NE(text.find("details?id=com.example.<game>"), std::string::npos) << "shown as text, never as markup";
  resetWebPopup();
}

namespace {
// Children of this process that have ended and not been reaped.
int zombieChildren() {
  int zombies = 0;
  const std::string self = std::to_string(::getpid());
  for (auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream f(e.path() / "stat");
    std::string line;
    if (!std::getline(f, line)) continue;
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == self && state == "Z") ++zombies;
  }
  return zombies;
}
}  // namespace

// Every opener the links start is reaped once it ends: none stays a zombie of the game.
TEST(OpenURL, OpenedLinksLeaveNoZombieProcesses) {
  zvtest::HeadlessApp app({.render = false});
  ::setenv("ZV_URL_OPENER", "true", 1);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(openURL("https://example.org/page" + std::to_string(i)));
  int left = -1;
  for (int i = 0; i < 100 && left != 0; ++i) {  // the openers end within moments; 5 s at most
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    left = zombieChildren();
  }
  ::unsetenv("ZV_URL_OPENER");
  EXPECT_EQ(left, 0);
}
