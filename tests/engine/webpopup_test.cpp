// The web pop-up, headless: a local page read into text (scripts and styles skipped, nothing
// fetched), drawn above the content, scrolled, its links, its close button, and pages that
// cannot be shown.
#include "engine/ui/webpopup.h"

#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "engine/platform/files.h"
#include "engine/ui/input.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/ui/scrollview.h"
#include "support/headless.h"

using namespace engine;

namespace {

// Each part tests one rule: runs of spaces and line breaks shrink to one space, &amp; is decoded,
// the image gives only its alt text, and the title, style and script contents must not appear in
// the result.
const char* kSample = R"(<!DOCTYPE html>
<html><head><title>Not shown</title>
<style>p { color: red }</style>
<script>document.write("script text");</script>
<link rel="stylesheet" href="http://example.com/x.css"></head>
<body>
  <h1>Terms and Conditions</h1>
  <p>Welcome   to
     <b>Zorvelia</b>.<br>Play fair &amp; have fun.</p>
  <ul>
    <li>First item</li>
    <li>Read the <a href="privacy.html">privacy page</a></li>
  </ul>
  <ol><li>One</li><li>Two</li></ol>
  <p>See <a href="https://example.com/terms">our site</a>.</p>
  <img src="http://example.com/tracker.png" alt="logo">
  <script>alert("never")</script>
</body></html>)";

// Each block ends its own line, and the <br> breaks a line inside its paragraph, so the page's
// eight blocks read as nine lines.
const char* kSampleText =
    "Terms and Conditions\n"
    "Welcome to Zorvelia.\nPlay fair & have fun.\n"
    "\xE2\x80\xA2 First item\n"
    "\xE2\x80\xA2 Read the privacy page\n"
    "1. One\n"
    "2. Two\n"
    "See our site.\n"
    "[image: logo]";

// The pop-up is reached through free functions rather than through this object, so it is reset on
// the way in and out to keep one test's page from the next. The destructor body runs before the
// base class is torn down, so the pop-up goes while the headless app still exists.
struct WebApp : zvtest::HeadlessApp {
  WebApp() {
    resetWebPopup();
    writeFileAtomic(pathFor("tnc.html", Dir::Documents), kSample);
    writeFileAtomic(pathFor("privacy.html", Dir::Documents), "<h2>Privacy Policy</h2><p>We keep little.</p>");
  }
  ~WebApp() { resetWebPopup(); }
};

// Keeps the event tables in order of arrival, so that a test can check their fields later. The
// listener captures this, so a Heard must stay alive and in place as long as its listener can be
// called.
struct Heard {
  std::vector<TableRef> events;
  Value listener() {
    return Value(fn([this](const Args& a) {
      if (!a.empty() && a[0].isTable()) events.push_back(a[0].table());
    }));
  }
};

void tapCentre(const Bounds& b) { input::tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2); }

}  // namespace

TEST(WebPopup, ParsesHeadingsParagraphsListsAndLinksWithoutScripts) {
  auto blocks = parseWebPage(kSample);
  // Stops the test here on a wrong count, since the checks below index into the list. The order is
  // heading, paragraph, two bullets, two numbered items, paragraph, image.
  ASSERT_EQ(blocks.size(), 8u);
  EXPECT_EQ(blocks[0].type, WebBlock::Type::Heading);
  EXPECT_EQ(blocks[0].level, 1);
  EXPECT_TRUE(blocks[0].runs.at(0).bold);
  EXPECT_EQ(blocks[1].type, WebBlock::Type::Paragraph);
  EXPECT_EQ(blocks[2].type, WebBlock::Type::ListItem);
  EXPECT_EQ(blocks[2].marker, "\xE2\x80\xA2");
  EXPECT_EQ(blocks[5].marker, "2.");
  bool link = false;
  // A block is split into runs, and the link's text is a run of its own that carries the href just
  // as the page wrote it.
  for (auto& r : blocks[3].runs)
    if (r.text == "privacy page") link = r.href == "privacy.html";
  EXPECT_TRUE(link);
  // Each word searched for stands only in a part of the sample that must be skipped: the script,
  // style and title elements.
  std::string all;
  for (auto& b : blocks) all += b.plainText() + "\n";
  EXPECT_EQ(all.find("script"), std::string::npos);
  EXPECT_EQ(all.find("never"), std::string::npos);
  EXPECT_EQ(all.find("color"), std::string::npos);
  EXPECT_EQ(all.find("Not shown"), std::string::npos);

  // Nested lists indent; a list item's second paragraph goes on without a bullet.
  auto nested = parseWebPage("<ul><li>a<ul><li>b</li></ul></li><li><p>c</p><p>d</p></li></ul>");
  // The blocks are a at level 1, b at level 2, then c and d from one item at level 1. Only c
  // carries the bullet, but d keeps the item's indent.
  ASSERT_EQ(nested.size(), 4u);
  EXPECT_EQ(nested[1].level, 2);
  EXPECT_EQ(nested[2].plainText(), "\xE2\x80\xA2 c");
  EXPECT_EQ(nested[3].plainText(), "d");
  EXPECT_EQ(nested[3].level, 1);

  // Nesting up to the limit is read; one more level refuses the page with a reason.
  auto nestedDivs = [](int n) {
    // The divs are never closed, so n is the depth at which the text stands.
    std::string h;
    for (int i = 0; i < n; i++) h += "<div>";
    return h + "deep text";
  };
  std::string why;
  auto ok = parseWebPage(nestedDivs(190), &why);
  EXPECT_EQ(why, "");
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0].plainText(), "deep text");
  // A refused page gives no blocks at all, not the part read so far; the reason tells it from a
  // page that is merely empty.
  EXPECT_TRUE(parseWebPage(nestedDivs(5000), &why).empty());
  EXPECT_NE(why.find("deeper"), std::string::npos) << why;
}

TEST(WebPopup, ShowsTheLocalPageAboveTheContent) {
  WebApp app;
  Heard heard;
  // The pop-up covers y 120 to 960 at full width, so the strip above 120 still shows the content.
  EXPECT_TRUE(showWebPopup(0, 120, 640, 840, "tnc.html", {.listener = heard.listener()}));
  EXPECT_TRUE(webPopupOpen());
  EXPECT_EQ(currentWebPopupText(), kSampleText);
  // No frame has run yet: the page is loaded, and its event sent, before showWebPopup returns.
  // Type "other" marks a page load, as against "link" for a tapped link.
  ASSERT_EQ(heard.events.size(), 1u);
  EXPECT_EQ(heard.events[0]->str("name"), "urlRequest");
  EXPECT_EQ(heard.events[0]->str("type"), "other");
  EXPECT_EQ(heard.events[0]->str("url"), "tnc.html");
  EXPECT_TRUE(heard.events[0]->get("errorCode").isNil());

  // Content made after the pop-up opened still draws beneath it.
  auto red = newRect(nullptr, 320, 480, 640, 960);
  // The rect is placed by its centre and fills the whole 640 by 960 content, so its red would show
  // wherever the pop-up failed to cover it.
  red->setFillColor({1, 0, 0, 1});
  app.frame();
  ASSERT_TRUE(app.screenshot(app.tempPath("webpopup.png")));
  EXPECT_TRUE(zvtest::near(app.pixel(320, 60), {255, 0, 0, 255})) << "above the pop-up the content shows";
  EXPECT_TRUE(zvtest::near(app.pixel(600, 900), {255, 255, 255, 255})) << "the page's white background";
  // The heading's dark ink in its first line, and the link colour under "privacy page".
  int dark = 0;
  for (double x = 28; x < 400; x += 1)
    for (double y = 150; y < 190; y += 1)
      if (app.pixel(x, y)[0] < 80) ++dark;
  // The limit is far below the 14880 points sampled, so the check asks for ink without fixing the
  // shapes of the letters.
  EXPECT_GT(dark, 100);
  Bounds link;
  // Links are numbered from 1 in page order: 1 is the privacy page, 2 is the outside site.
  ASSERT_TRUE(webPopupLinkBounds(1, link));
  int blue = 0;
  for (double x = link.xMin; x < link.xMax; x += 1)
    for (double y = link.yMin; y < link.yMax; y += 1) {
      auto p = app.pixel(x, y);
      // High blue with low red matches neither the white background, whose red is 255, nor dark
      // text, whose blue is low.
      if (p[2] > 150 && p[0] < 80) ++blue;
    }
  EXPECT_GT(blue, 50);

  // A touch on the page never reaches what lies beneath.
  int beneath = 0;
  red->addEventListener("touch", Value(fn([&] { ++beneath; return true; })));
  input::tap(320, 800);
  EXPECT_EQ(beneath, 0);
}

TEST(WebPopup, CloseButtonAndCancelTakeItAway) {
  WebApp app;
  Heard heard;
  int tapsBeneath = 0;
  auto under = newRect(nullptr, 320, 480, 640, 960);
  under->addEventListener("tap", Value(fn([&] { ++tapsBeneath; return true; })));
  showWebPopup(0, 120, 640, 840, "tnc.html", {.listener = heard.listener()});
  app.frame();
  Bounds close;
  ASSERT_TRUE(webPopupCloseBounds(close));
  // The button sits in the top right corner: in the last 100 units of the 640 width, and within
  // 100 units of the pop-up's top edge at 120.
  EXPECT_GT(close.xMin, 540);
  EXPECT_LT(close.yMax, 220);
  tapCentre(close);
  EXPECT_FALSE(webPopupOpen());
  EXPECT_EQ(currentWebPopupText(), "");
  EXPECT_EQ(tapsBeneath, 0) << "the closing tap does not fall through";
  // The first event is the page load, the second the closing.
  ASSERT_EQ(heard.events.size(), 2u);
  EXPECT_EQ(heard.events[1]->str("name"), "webPopupClosed");
  app.frame();
  EXPECT_TRUE(zvtest::near(app.pixel(320, 600), {255, 255, 255, 255}));  // the white rect beneath
  // The one child left is the rect this test made.
  EXPECT_EQ(stage()->numChildren(), 1) << "nothing of the pop-up is left";
  // With nothing open, cancelling reports false, so a caller can tell whether it closed anything.
  EXPECT_FALSE(cancelWebPopup());

  showWebPopup(0, 120, 640, 840, "tnc.html");
  EXPECT_TRUE(cancelWebPopup());
  EXPECT_FALSE(webPopupOpen());
  EXPECT_EQ(stage()->numChildren(), 1);

  // A cleared stage takes an open pop-up with it.
  showWebPopup(0, 120, 640, 840, "tnc.html");
  resetDisplay();
  EXPECT_FALSE(webPopupOpen());
  EXPECT_EQ(currentWebPopupText(), "");
  // Drawing a frame after the reset checks that the loop can go on without the objects the pop-up
  // had on the stage.
  app.frame();
}

TEST(WebPopup, PagesThatCannotBeShownSayNotAvailable) {
  WebApp app;
  std::vector<std::string> lines;
  auto old = setPrintHandler([&](const std::string& l) { lines.push_back(l); });
  writeFileAtomic(app.temporaryDir() + "/outside.html", "<p>secret</p>");
  // Pages too large, or nested too deep for the reader (20000 open <div>s in 100 KB).
  std::string deep;
  // 20000 tags of 5 bytes are 100000 bytes, well below the size used for big.html, so this page is
  // refused for its depth and not its size.
  for (int i = 0; i < 20000; i++) deep += "<div>";
  writeFileAtomic(pathFor("deep.html", Dir::Documents), deep + "x");
  // The markup is flat and ordinary and grows just past 256 KB, so only its size can have it
  // refused.
  std::string big;
  while (big.size() <= 256 * 1024) big += "<p>Some help text.</p>\n";
  writeFileAtomic(pathFor("big.html", Dir::Documents), big);
  for (std::string url : {"missing.html", "", "../tmp/outside.html", "/etc/hostname", "http://example.com/tnc.html",
                          "file:///etc/hostname", "deep.html", "big.html"}) {
    Heard heard;
    lines.clear();
    // False means that the page was not loaded, not that nothing opened: the pop-up stands there
    // with the message, and the listener gets one event with the error code.
    EXPECT_FALSE(showWebPopup(0, 120, 640, 840, url, {.listener = heard.listener()})) << url;
    EXPECT_TRUE(webPopupOpen()) << url;
    EXPECT_EQ(currentWebPopupText(), "Page not available") << url;
    EXPECT_FALSE(lines.empty()) << "a diagnostic for " << url;
    ASSERT_EQ(heard.events.size(), 1u) << url;
    EXPECT_EQ(heard.events[0]->num("errorCode"), -1);
    EXPECT_EQ(heard.events[0]->str("errorMessage"), "Page not available");
  }
  // The capturing handler refers to the local lines, so the old one has to go back before lines is
  // destroyed.
  setPrintHandler(old);
  app.frame();
  // The pop-up from the loop's last address is still open.
  cancelWebPopup();
}

TEST(WebPopup, LongPagesWrapAndScroll) {
  WebApp app;
  std::string html = "<h1>Long</h1>";
  std::string para;
  for (int i = 0; i < 40; ++i) para += "word" + std::to_string(i) + " ";
  for (int i = 0; i < 12; ++i) html += "<p>" + para + "</p>";
  html += "<p>" + std::string(200, 'x') + "</p>";  // one word wider than the page
  writeFileAtomic(pathFor("long.html", Dir::Documents), html);
  ASSERT_TRUE(showWebPopup(0, 120, 640, 840, "long.html", {.hasBackground = false}));
  // The long word is found in one piece, so breaking it to fit affects the drawn lines and not the
  // page's text.
  EXPECT_NE(currentWebPopupText().find(std::string(200, 'x')), std::string::npos);
  // Scroll positions are 0 at the top and fall as the page moves up, so a limit below -840 means
  // more than one whole view lies beyond the first.
  EXPECT_LT(webPopupMaxScroll(), -840) << "twelve wrapped paragraphs are taller than the view";
  // Every drawn text stays inside the page's width.
  std::function<void(const GroupRef&)> check = [&](const GroupRef& g) {
    // Texts may lie in groups inside the pop-up's group, so the walk goes down into each group;
    // naming itself is possible because check is captured by reference.
    for (auto& c : g->children()) {
      if (c->isGroup()) check(std::static_pointer_cast<Group>(c));
      else if (c->kind() == Kind::Text) {
        Bounds b = c->contentBounds();
        EXPECT_GE(b.xMin, 0);
        EXPECT_LE(b.xMax, 640 + 1) << c->get("text").asString();
      }
    }
  };
  check(webPopupGroup());
  EXPECT_EQ(webPopupScrollY(), 0);
  EXPECT_TRUE(scrollWebPopupTo(-300));
  EXPECT_EQ(webPopupScrollY(), -300);
  // A position far past the end still returns true, and the page stops at its limit.
  EXPECT_TRUE(scrollWebPopupTo(-1e9));
  EXPECT_EQ(webPopupScrollY(), webPopupMaxScroll()) << "clamped to the page's end";
  scrollWebPopupTo(0);
  // A finger drags it up.
  input::touchBegin(320, 800);
  // Ten steps of 30 carry the finger from 800 to 500. The page must follow by more than 200 of
  // those 300 units, which leaves slack for travel that does not scroll.
  for (int i = 1; i <= 10; ++i) {
    app.advance(20);
    input::touchMove(320, 800 - 30 * i);
  }
  app.advance(300);
  input::touchEnd(320, 500);
  app.advance(2000);
  EXPECT_LT(webPopupScrollY(), -200);
}

TEST(WebPopup, PageTextStaysClearOfTheCloseMark) {
  WebApp app;
  std::string para;
  for (int i = 0; i < 30; ++i) para += "term" + std::to_string(i) + " ";
  // The heading, the paragraph and the list item are each long, so every kind of block has to wrap
  // short of the mark.
  writeFileAtomic(pathFor("wide.html", Dir::Documents),
                  "<h1>Terms and Conditions of the Zorvel Music Service</h1><p>" + para + "</p><ul><li>" + para +
                      "</li></ul>");
  ASSERT_TRUE(showWebPopup(0, 120, 640, 840, "wide.html"));
  Bounds mark;
  ASSERT_TRUE(webPopupCloseBounds(mark));
  // The mark stays where it is while the page scrolls: no line may reach under it.
  int texts = 0;
  std::function<void(const GroupRef&)> check = [&](const GroupRef& g) {
    for (auto& c : g->children()) {
      if (c->isGroup()) check(std::static_pointer_cast<Group>(c));
      else if (c->kind() == Kind::Text) {
        ++texts;
        // This holds for every text at any height, since scrolling can bring each line level with
        // the mark. It also means the mark itself cannot be a Text object in this group.
        EXPECT_LT(c->contentBounds().xMax, mark.xMin) << c->get("text").asString();
      }
    }
  };
  check(webPopupGroup());
  // Without this the walk would pass even if it had found no text at all.
  EXPECT_GT(texts, 3);
}

TEST(WebPopup, LocalLinksOpenInThePopupOthersAreOnlyReported) {
  WebApp app;
  Heard heard;
  showWebPopup(0, 120, 640, 840, "tnc.html", {.listener = heard.listener()});
  app.frame();
  Bounds site;
  // The outside link goes first because it leaves tnc.html open; the local link replaces the page,
  // and the link numbers belong to the page shown.
  ASSERT_TRUE(webPopupLinkBounds(2, site));
  tapCentre(site);
  app.frame();
  EXPECT_EQ(currentWebPopupUrl(), "tnc.html") << "another site is never opened";
  ASSERT_EQ(heard.events.size(), 2u);
  EXPECT_EQ(heard.events[1]->str("type"), "link");
  EXPECT_EQ(heard.events[1]->str("url"), "https://example.com/terms");

  Bounds local;
  ASSERT_TRUE(webPopupLinkBounds(1, local));
  tapCentre(local);
  app.frame();
  EXPECT_EQ(currentWebPopupUrl(), "privacy.html");
  EXPECT_EQ(currentWebPopupText(), "Privacy Policy\nWe keep little.");
  // The local tap adds two events, first the link and then the load of the page it opens, while
  // the outside link added only the first kind: 1 + 1 + 2 = 4.
  ASSERT_EQ(heard.events.size(), 4u);
  EXPECT_EQ(heard.events[2]->str("type"), "link");
  EXPECT_EQ(heard.events[3]->str("type"), "other");
  EXPECT_EQ(heard.events[3]->str("url"), "privacy.html");
}
