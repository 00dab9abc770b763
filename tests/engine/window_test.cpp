// The window front end in a real X window (a virtual display, Xvfb, started here on a display
// number it picks itself; the tests skip when it is not installed), with the accelerated and the
// software renderer: a window of the frame's size is drawn into directly and a resized one
// letterboxes; either way frames are skipped when nothing changed and drawn again when the
// window is uncovered or resized, pixels and screenshots read the frame just drawn, mouse
// input maps to content units, and the renderer's textures survive the switch between the two.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <string>

#include "engine/display/display.h"
#include "engine/core/events.h"
#include "engine/display/image.h"
#include "engine/display/mask.h"
#include "engine/display/render.h"
#include "engine/display/render_cache.h"
#include "engine/core/loop.h"
#include "engine/ui/alert.h"
#include "engine/ui/textfield.h"
#include "support/headless.h"
#include "support/window.h"

using namespace engine;
using zvtest::near;
using Px = std::array<uint8_t, 4>;

namespace {

void pushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = SDL_GetWindowID(SDL_RenderGetWindow(render::sdlRenderer()));
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

class WindowFrontEnd : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (display_.display().empty()) GTEST_SKIP() << "no virtual X display (Xvfb) to open a window on";
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", display_.display().c_str(), 1);
    render::Options o;
    o.frontend = render::Frontend::Window;
    o.softwareWindow = GetParam();
    ASSERT_TRUE(render::start(o)) << "no window on " << display_.display();
  }
  void TearDown() override {
    app_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  // Resizes the window and runs frames until its output has that size (its events handled).
  void resize(int w, int h) {
    SDL_Window* win = SDL_RenderGetWindow(render::sdlRenderer());
    SDL_SetWindowSize(win, w, h);
    for (int i = 0; i < 200 && !outputIs(w, h); ++i) {
      SDL_Delay(10);
      app_->frame();
    }
    ASSERT_TRUE(outputIs(w, h)) << "the window did not take " << w << " x " << h;
    for (int i = 0; i < 5; ++i) app_->frame();  // the events that came with the resize
  }
  static bool outputIs(int w, int h) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(render::sdlRenderer(), &ow, &oh);
    return ow == w && oh == h;
  }
  // What a present may leave in a window's back buffer: anything. Paints it magenta.
  static void scribble() {
    SDL_Renderer* r = render::sdlRenderer();
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 255, 0, 255, 255);
    SDL_RenderClear(r);
    SDL_RenderFlush(r);
  }
  // Where a mouse press at window point (x, y) lands in content units.
  std::pair<double, double> pressAt(int x, int y) {
    pushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    pushMouse(SDL_MOUSEBUTTONUP, x, y);
    app_->frame();
    return touched_;
  }
  // The frame the test draws: a red rectangle, an image and a touch catcher over everything.
  void buildScene() {
    zvtest::saveHalves(app_->documentsDir() + "/halves.png", 100, 20);
    rect_ = newRect(nullptr, 100, 100, 60, 40);
    rect_->setFillColor({1, 0, 0});
    image_ = newImage(nullptr, "halves.png", Dir::Documents, 300, 300);
    ASSERT_TRUE(image_);
    auto catcher = newRect(nullptr, 320, 480, 640, 960);
    catcher->setAlpha(0);
    catcher->setHitTestable(true);
    catcher->addEventListener("touch", Value(fn([this](const Args& a) {
                                if (a[0].get("phase").asString() == "began")
                                  touched_ = {a[0].get("x").asNumber(), a[0].get("y").asNumber()};
                                return Value(true);
                              })));
  }
  // The scene's key pixels, read back as the screen shows it now.
  void expectScene(const Px& rectColour, const std::string& when) {
    EXPECT_TRUE(near(app_->pixel(100, 100), rectColour)) << when;
    EXPECT_TRUE(near(app_->pixel(20, 20), Px{0, 0, 0, 255})) << when;
    EXPECT_TRUE(near(app_->pixel(270, 300), Px{255, 0, 0, 255})) << when << ": the image's left half";
    EXPECT_TRUE(near(app_->pixel(330, 300), Px{0, 0, 255, 255})) << when << ": the image's right half";
    std::string shot = app_->tempPath("shot.png");
    ASSERT_TRUE(app_->screenshot(shot)) << when;
    SDL_Surface* s = IMG_Load(shot.c_str());
    ASSERT_TRUE(s) << when;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->w, 640);
    EXPECT_EQ(rgba->h, 960);
    const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + 100 * rgba->pitch + 100 * 4;
    EXPECT_TRUE(near(Px{p[0], p[1], p[2], p[3]}, rectColour)) << when << ": the screenshot";
    SDL_FreeSurface(rgba);
  }

  zvtest::VirtualDisplay display_;
  std::unique_ptr<zvtest::HeadlessApp> app_ = std::make_unique<zvtest::HeadlessApp>(zvtest::HeadlessOptions{.render = false});
  std::shared_ptr<RectObject> rect_;
  std::shared_ptr<ImageObject> image_;
  std::pair<double, double> touched_{-1, -1};
};

TEST_P(WindowFrontEnd, DrawsDirectlyOrLetterboxedAndReadsWhatItShows) {
  buildScene();
  ASSERT_TRUE(outputIs(640, 960)) << "the window opens at the frame's size on a large enough display";
  app_->frame();
  scribble();
  expectScene(Px{255, 0, 0, 255}, "drawn straight into the window");
  auto drawn = render::framesDrawn();
  app_->frame();
  app_->frame();
  EXPECT_EQ(render::framesDrawn(), drawn) << "nothing changed, nothing drawn; reading drew nothing shown";
  expectScene(Px{255, 0, 0, 255}, "read again after skipped frames");
  rect_->setFillColor({0, 1, 0});
  app_->frame();
  EXPECT_EQ(render::framesDrawn(), drawn + 1);
  scribble();
  expectScene(Px{0, 255, 0, 255}, "after a change");
  EXPECT_EQ(pressAt(200, 300), (std::pair<double, double>{200, 300}));

  // An uncovered window shows its frame again: the frame is drawn.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  e.window.windowID = SDL_GetWindowID(SDL_RenderGetWindow(render::sdlRenderer()));
  SDL_PushEvent(&e);
  drawn = render::framesDrawn();
  app_->frame();
  EXPECT_EQ(render::framesDrawn(), drawn + 1) << "exposed";

  // Half the size: the frame letterboxes through a target texture; the image's renderer texture
  // and the cached copies stay.
  Texture* tex = image_->texture().get();
  ASSERT_TRUE(tex);
  SDL_Texture* sdl = sdlTexture(*tex, render::sdlRenderer());
  size_t copies = render::copyCount();
  drawn = render::framesDrawn();
  resize(320, 480);
  EXPECT_GT(render::framesDrawn(), drawn) << "a resized window is drawn again";
  scribble();
  expectScene(Px{0, 255, 0, 255}, "letterboxed");
  EXPECT_EQ(sdlTexture(*tex, render::sdlRenderer()), sdl) << "the image's texture survives";
  EXPECT_EQ(render::copyCount(), copies);
  EXPECT_EQ(pressAt(100, 150), (std::pair<double, double>{200, 300}));
  // Bars left and right: a press in the middle of the window is the middle of the content.
  resize(480, 480);
  auto [cx, cy] = pressAt(240, 240);
  EXPECT_NEAR(cx, 320, 2);
  EXPECT_NEAR(cy, 480, 2);
  drawn = render::framesDrawn();
  app_->frame();
  EXPECT_EQ(render::framesDrawn(), drawn) << "letterboxed, unchanged frames are skipped too";
  rect_->setFillColor({0, 0, 1});
  app_->frame();
  scribble();
  expectScene(Px{0, 0, 255, 255}, "letterboxed, after a change");

  // Back to the frame's size: drawn directly again.
  resize(640, 960);
  scribble();
  expectScene(Px{0, 0, 255, 255}, "drawn straight into the window again");
  EXPECT_EQ(sdlTexture(*tex, render::sdlRenderer()), sdl);
  EXPECT_EQ(pressAt(200, 300), (std::pair<double, double>{200, 300}));
}

// A file image's decoded pixels stay only where something reads them: the software renderer
// makes its shown-size copies from them, an accelerated one scales and tints as it copies and
// needs neither them nor copies. A mask made from the same file and a switch to the headless
// front end decode the file again.
TEST_P(WindowFrontEnd, FileImagesKeepTheirPixelsOnlyWhereSomethingReadsThem) {
  bool software = GetParam();
  buildScene();
  image_->setFillColor({1, 1, 0});  // tinted and scaled: the software renderer copies it
  app_->frame();
  EXPECT_TRUE(near(app_->pixel(270, 300), Px{255, 0, 0, 255}));
  EXPECT_TRUE(near(app_->pixel(330, 300), Px{0, 0, 0, 255})) << "blue times yellow";
  const Texture& tex = *image_->texture();
  EXPECT_EQ(tex.surface != nullptr, software);
  EXPECT_EQ(render::copyCount() > 0, software);
  ASSERT_TRUE(setMask(rect_, "halves.png", Dir::Documents));
  EXPECT_EQ(maskOf(*rect_)->coverageW, 100) << "the mask reads the file again";
  app_->frame();
  EXPECT_TRUE(near(app_->pixel(270, 300), Px{255, 0, 0, 255}));

  render::stop();
  ASSERT_TRUE(render::start({}));  // headless
  app_->frame();
  EXPECT_TRUE(near(app_->pixel(270, 300), Px{255, 0, 0, 255})) << "headless, decoded again";
  EXPECT_TRUE(near(app_->pixel(330, 300), Px{0, 0, 0, 255}));
  EXPECT_TRUE(image_->texture()->surface) << "the software renderer keeps them";
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowFrontEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "software" : "accelerated"; });

// Keys as the window sends them: Escape is the phone's back key ("back", descriptor "Escape"),
// a held key's repeated downs are marked, and the back key goes first to an open alert, then to
// the keyboard of a focused field, and only then to the app (unclaimed: the exit request).
struct WindowKeys : ::testing::Test {
  zvtest::HeadlessApp app{zvtest::HeadlessOptions{.render = false}};
  zvtest::WindowSession win;
  std::vector<std::string> heard;  // "keyName descriptor phase" (+ " repeat") as the app hears them
  Value listener = Value(fn([this](const Args& a) {
    TableRef e = a[0].table();
    heard.push_back(e->str("keyName") + " " + e->str("descriptor") + " " + e->str("phase") +
                    (e->get("isRepeat").truthy() ? " repeat" : ""));
    return Value();
  }));
  void SetUp() override {
    if (!win.ok()) GTEST_SKIP() << win.why();
    runtime().add("key", listener);
  }
  void TearDown() override { runtime().remove("key", listener); }
  void press(SDL_Keycode k) {
    zvtest::WindowSession::key(k, true);
    zvtest::WindowSession::key(k, false);
    app.frame();
  }
  static void typeText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
  }
};

TEST_F(WindowKeys, BackClosesTheKeyboardAnOpenAlertKeepsItOtherwiseTheAppHearsItAndExits) {
  auto field = newTextField(320, 200, 400, 60);
  std::vector<std::string> fieldPhases;
  field->addEventListener("userInput", Value(fn([&](const Args& a) { fieldPhases.push_back(a[0].get("phase").toString()); })));
  zvtest::WindowSession::mouseButton(true, 320, 200);  // a tap on the field gives it the keyboard
  zvtest::WindowSession::mouseButton(false, 320, 200);
  app.frame();
  ASSERT_EQ(keyboardFocus(), field);
  typeText("me@example.org");
  app.frame();

  press(SDLK_ESCAPE);
  EXPECT_EQ(keyboardFocus(), nullptr) << "back closes the keyboard";
  EXPECT_EQ(field->text(), "me@example.org") << "and what was typed stays";
  EXPECT_EQ(fieldPhases, (std::vector<std::string>{"began", "editing", "ended"}));
  EXPECT_FALSE(exitRequested());
  EXPECT_TRUE(heard.empty()) << "the keyboard took the press whole, its release too";

  // An open alert keeps the back key, even over a focused field.
  setKeyboardFocus(field);
  int answered = -1;
  alert::showAlert("Get Song?", "Get it now?", {"No", "Yes"}, [&](int i) { answered = i; });
  ASSERT_TRUE(alert::currentAlert());
  zvtest::WindowSession::key(SDLK_ESCAPE, true);
  zvtest::WindowSession::key(SDLK_ESCAPE, true, KMOD_NONE, true);
  zvtest::WindowSession::key(SDLK_ESCAPE, false);
  app.frame();
  app.frame();
  EXPECT_TRUE(alert::currentAlert()) << "the alert stays open";
  EXPECT_EQ(answered, -1);
  EXPECT_EQ(keyboardFocus(), field);
  EXPECT_FALSE(exitRequested());
  EXPECT_TRUE(heard.empty());
  ASSERT_TRUE(alert::pressAlertButton(1));
  app.frame();
  EXPECT_EQ(answered, 1);
  setKeyboardFocus(nullptr);

  // Nothing takes it first: the app hears every event of the press, repeats marked, and the
  // unclaimed press asks to exit.
  zvtest::WindowSession::key(SDLK_ESCAPE, true);
  zvtest::WindowSession::key(SDLK_ESCAPE, true, KMOD_NONE, true);
  zvtest::WindowSession::key(SDLK_ESCAPE, false);
  app.frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"back Escape down", "back Escape down repeat", "back Escape up"}));
  EXPECT_TRUE(exitRequested());
}

}  // namespace
