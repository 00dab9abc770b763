// The log-in screen in a real X window (a virtual display, Xvfb, started here), typed into
// and clicked through SDL events as the window receives them, on the tablet profile, against
// the stand-in service on loopback.
#ifdef ZV_HAVE_SERVICE
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/loop.h"
#include "engine/display/render.h"
#include "engine/platform/audio.h"
#include "engine/platform/http.h"
#include "engine/platform/system.h"
#include "engine/ui/scene.h"
#include "engine/ui/textfield.h"
#include "mirn2/core/functions.h"
#include "scenes/login.h"
#include "scripts/common.h"
#include "scripts/main.h"
#include "scripts/screens.h"
#include "app/support/standin.h"
#include "support/headless.h"
#include "support/window.h"

using namespace engine;

namespace {

DeviceProfile profile(const char* name) {
  DeviceProfile p;
  findDeviceProfile(name, p);
  return p;
}

class WindowLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    if (display_.display().empty()) GTEST_SKIP() << "no virtual X display (Xvfb) to open a window on";
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", display_.display().c_str(), 1);
    initLoop({30, false});  // the window's real clock
    render::Options o;
    o.frontend = render::Frontend::Window;
    ASSERT_TRUE(render::start(o)) << "no window on " << display_.display();
    std::string err;
    ASSERT_TRUE(standin.start(app_.documentsDir() + "/../standin.db", err)) << err;
    zvtest::useService(standin.baseUrl());
    audio::init();
    for (const char* n : {"scenes/selectsong"})
      if (!scene::sceneKnown(n)) scene::registerScene(n, [] { return scene::newScene(); });
    zv::common();
    ASSERT_TRUE(zv::appMain({.productionMode = false, .supplyCreds = false}));
  }
  void TearDown() override {
    audio::shutdown();
    standin.stop();
    render::stop();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  bool until(const std::function<bool()>& pred, double realMs = 20000) { return http::runUntil(pred, realMs); }

  // The window point that shows content point (cx, cy), as the window maps its events back.
  static void toWindow(double cx, double cy, int& wx, int& wy) {
    SDL_Window* win = SDL_RenderGetWindow(render::sdlRenderer());
    int winW = 0, winH = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(win, &winW, &winH);
    SDL_GetRendererOutputSize(render::sdlRenderer(), &outW, &outH);
    const ScreenMetrics& m = screen();
    const DeviceProfile& d = device();
    double px = cx * m.scaleFactor + m.originX, py = cy * m.scaleFactor + m.originY;
    double s = std::min(outW / double(d.pixelWidth), outH / double(d.pixelHeight));
    int lw = int(d.pixelWidth * s), lh = int(d.pixelHeight * s);
    double ox = (outW - lw) / 2, oy = (outH - lh) / 2;
    wx = int(std::lround((px * lw / d.pixelWidth + ox) * winW / outW));
    wy = int(std::lround((py * lh / d.pixelHeight + oy) * winH / outH));
  }
  static Uint32 windowID() { return SDL_GetWindowID(SDL_RenderGetWindow(render::sdlRenderer())); }
  static void pushClick(const ObjRef& o) {
    ASSERT_TRUE(o && o->isValid());
    Bounds b = o->contentBounds();
    int x, y;
    toWindow((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, x, y);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = windowID();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
      SDL_PushEvent(&e);
    }
  }
  // A key as a keyboard sends it: down, the text it types, up.
  static void pushTyped(const std::string& text) {
    for (char c : text) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.windowID = windowID();
      e.key.state = SDL_PRESSED;
      e.key.keysym.sym = static_cast<unsigned char>(c);
      SDL_PushEvent(&e);
      SDL_Event t{};
      t.type = SDL_TEXTINPUT;
      t.text.windowID = windowID();
      t.text.text[0] = c;
      SDL_PushEvent(&t);
      SDL_Event u = e;
      u.type = SDL_KEYUP;
      u.key.state = SDL_RELEASED;
      SDL_PushEvent(&u);
    }
  }

  zvtest::VirtualDisplay display_;
  zvtest::HeadlessApp app_{{.device = profile("tablet"), .render = false}};
  zvtest::StandIn standin;
};

}  // namespace

// Typing the password and clicking Log In at once, as a quick member does: the keys, their text
// and the click reach the window as SDL events, on the real clock, with the tablet's slow frames
// (the click lands within a frame or two of the last key).
TEST_F(WindowLogin, LogInClickedRightAfterTypingLogsIn) {
  auto frames = [](double ms) {
    double end = nowMs() + ms;
    do {
      runFrame();
      SDL_Delay(5);
    } while (nowMs() < end);
  };
  ASSERT_TRUE(until([] { return scene::getSceneName("current") == "scenes/login"; }));
  frames(1000);
  const auto& p = zv::login::parts();
  ASSERT_TRUE(p.emailField && p.emailField->isVisible());
  pushClick(p.emailField);
  frames(100);
  ASSERT_EQ(keyboardFocus(), asTextField(p.emailField));
  pushTyped("demo@zorvel.test");
  frames(100);
  pushClick(p.passwordField);
  frames(100);
  ASSERT_EQ(keyboardFocus(), asTextField(p.passwordField));
  pushTyped("zorvel123");
  frames(50);
  pushClick(p.loginButton);
  frames(50);
  EXPECT_EQ(zv::screens::fieldText(p.passwordField), "zorvel123");
  ASSERT_TRUE(until([] { return scene::getSceneName("current") == "scenes/selectsong"; }, 15000));
}
#endif
