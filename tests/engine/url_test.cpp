// Opening links: which links are acted on, the recording hook that starts no program, and the
// local store page.
#include <gtest/gtest.h>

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
