// Window and headless front ends. The window draws the device-sized frame straight into
// itself when its output has that size, and otherwise into a target texture that it
// letterboxes; the headless one draws straight into a memory surface.
#include "engine/display/frontend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/display/display.h"
#include "engine/display/image.h"
#include "engine/ui/input.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/platform/system.h"
#include "engine/ui/textfield.h"

namespace engine {

namespace {

bool copyRect(SDL_Surface* s, const SDL_Rect& r, std::vector<uint8_t>& out) {
  if (!s || r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > s->w || r.y + r.h > s->h) return false;
  out.resize(static_cast<size_t>(r.w) * r.h * 4);
  SDL_LockSurface(s);
  for (int row = 0; row < r.h; ++row)
    std::memcpy(&out[static_cast<size_t>(row) * r.w * 4],
                static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(r.y + row) * s->pitch + r.x * 4,
                static_cast<size_t>(r.w) * 4);
  SDL_UnlockSurface(s);
  return true;
}

class HeadlessBackend : public RenderBackend {
 public:
  HeadlessBackend(SDL_Surface* s, SDL_Renderer* r) : surface_(s), renderer_(r) {}
  ~HeadlessBackend() override {
    releaseRendererTextures();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  SDL_Renderer* renderer() override { return renderer_; }
  int pixelWidth() const override { return surface_->w; }
  int pixelHeight() const override { return surface_->h; }
  bool beginFrame() override { return true; }
  void endFrame() override { SDL_RenderFlush(renderer_); }
  bool readPixels(const SDL_Rect& r, std::vector<uint8_t>& rgba) override {
    SDL_RenderFlush(renderer_);
    return copyRect(surface_, r, rgba);
  }

 private:
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
};

class WindowBackend : public RenderBackend {
 public:
  WindowBackend(SDL_Window* w, SDL_Renderer* r, int pw, int ph) : window_(w), renderer_(r), pw_(pw), ph_(ph) {}
  ~WindowBackend() override {
    releaseRendererTextures();
    if (target_) SDL_DestroyTexture(target_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
  }
  SDL_Renderer* renderer() override { return renderer_; }
  int pixelWidth() const override { return pw_; }
  int pixelHeight() const override { return ph_; }
  bool isWindow() const override { return true; }
  bool beginFrame() override {
    fit();
    if (SDL_SetRenderTarget(renderer_, target_) != 0) return false;
    held_ = true;
    return true;
  }
  void endFrame() override {
    if (target_) {
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_Rect dst = letterbox();
      SDL_RenderCopy(renderer_, target_, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
    if (!target_) held_ = false;  // the back buffer is undefined after a present
  }
  bool frameHeld() const override { return held_; }
  bool readPixels(const SDL_Rect& r, std::vector<uint8_t>& rgba) override {
    if (!held_ || r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > pw_ || r.y + r.h > ph_) return false;
    SDL_Texture* prev = SDL_GetRenderTarget(renderer_);
    if (prev != target_ && SDL_SetRenderTarget(renderer_, target_) != 0) return false;
    rgba.resize(static_cast<size_t>(r.w) * r.h * 4);
    bool ok = SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, rgba.data(), r.w * 4) == 0;
    if (prev != target_) SDL_SetRenderTarget(renderer_, prev);
    return ok;
  }
  void pollEvents() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
  }

  // Draws straight into the window when its output is exactly the frame's size; otherwise
  // into a frame-sized target texture that endFrame letterboxes. A switch either way leaves
  // nothing of the last frame to read or show, so it marks the frame dirty.
  void fit() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ow == fitW_ && oh == fitH_) return;
    fitW_ = ow;
    fitH_ = oh;
    bool direct = ow == pw_ && oh == ph_;
    if (direct == (target_ == nullptr) && !targetFailed_) return;
    held_ = false;
    markDirty();
    if (direct) {
      SDL_SetRenderTarget(renderer_, nullptr);
      if (target_) SDL_DestroyTexture(target_);
      target_ = nullptr;
      targetFailed_ = false;
      return;
    }
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, pw_, ph_);
    if (!target_) {
      // Drawn unscaled at the window's top left until the window has the frame's size again.
      if (!targetFailed_) logLine(std::string("render: cannot make the frame texture: ") + SDL_GetError());
      targetFailed_ = true;
      return;
    }
    targetFailed_ = false;
    SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
  }
  bool targetFailed() const { return targetFailed_; }

 private:
  // The frame's place in the window's output: as large as fits, centred, when letterboxed.
  SDL_Rect letterbox() const {
    if (!target_) return {0, 0, pw_, ph_};
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    double s = std::min(ww / static_cast<double>(pw_), wh / static_cast<double>(ph_));
    int w = static_cast<int>(pw_ * s), h = static_cast<int>(ph_ * s);
    return {(ww - w) / 2, (wh - h) / 2, w, h};
  }
  // Window coordinates to content coordinates.
  void toContent(int wx, int wy, double& cx, double& cy) const {
    int winW = 0, winH = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    double hx = winW > 0 ? outW / static_cast<double>(winW) : 1, hy = winH > 0 ? outH / static_cast<double>(winH) : 1;
    SDL_Rect lb = letterbox();
    double px = (wx * hx - lb.x) * pw_ / std::max(1, lb.w), py = (wy * hy - lb.y) * ph_ / std::max(1, lb.h);
    const ScreenMetrics& m = screen();
    cx = (px - m.originX) / m.scaleFactor;
    cy = (py - m.originY) / m.scaleFactor;
  }
  void handle(const SDL_Event& e) {
    if (textinput::handleWindowEvent(e)) return;  // typing into the focused text field
    double x, y;
    switch (e.type) {
      case SDL_QUIT:
        requestExit();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry it
        toContent(e.button.x, e.button.y, x, y);
        input::mouse("down", x, y, e.button.button == SDL_BUTTON_LEFT, e.button.button == SDL_BUTTON_RIGHT);
        if (e.button.button == SDL_BUTTON_LEFT) input::mouseTouch("began", x, y, mirrorHeld());
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        toContent(e.motion.x, e.motion.y, x, y);
        input::mouse((e.motion.state & SDL_BUTTON_LMASK) ? "drag" : "move", x, y,
                     (e.motion.state & SDL_BUTTON_LMASK) != 0, (e.motion.state & SDL_BUTTON_RMASK) != 0);
        input::mouseTouch("moved", x, y, mirrorHeld());
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        toContent(e.button.x, e.button.y, x, y);
        input::mouse("up", x, y, false, false);
        if (e.button.button == SDL_BUTTON_LEFT) input::mouseTouch("ended", x, y, false);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int winW = 0, winH = 0;
        SDL_GetWindowSize(window_, &winW, &winH);
        toContent(static_cast<int>(e.tfinger.x * winW), static_cast<int>(e.tfinger.y * winH), x, y);
        long long f = static_cast<long long>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) input::fingerDown(f, x, y);
        else if (e.type == SDL_FINGERMOTION) input::fingerMove(f, x, y);
        else input::fingerUp(f, x, y);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // A held key repeats its key-down: marked, so that a press is taken once.
        SDL_Keymod m = static_cast<SDL_Keymod>(e.key.keysym.mod);
        bool down = e.type == SDL_KEYDOWN;
        input::key(input::keyNameFor(e.key.keysym.sym), down ? "down" : "up", input::keyDescriptorFor(e.key.keysym.sym),
                   (m & KMOD_SHIFT) != 0, (m & KMOD_CTRL) != 0, (m & KMOD_ALT) != 0, down && e.key.repeat != 0);
        break;
      }
      case SDL_WINDOWEVENT:
        // An uncovered, resized or restored window shows the frame again.
        // Drawn straight into the window, the frame may be gone from it too.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED) {
          markDirty();
          if (!target_) held_ = false;
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) fit();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) systemEvent("applicationSuspend");
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && started_) systemEvent("applicationResume");
        started_ = true;
        break;
      default: break;
    }
  }
  // Ctrl held while dragging adds the mirrored second finger.
  static bool mirrorHeld() { return (SDL_GetModState() & KMOD_CTRL) != 0; }
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* target_ = nullptr;  // only while letterboxed
  int pw_, ph_;
  bool held_ = false;  // the drawing target holds the last frame drawn
  bool targetFailed_ = false;
  int fitW_ = -1, fitH_ = -1;  // the output size the mode was chosen for
  bool started_ = false;
};

bool initVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    logLine(std::string("render: cannot start video: ") + SDL_GetError());
    return false;
  }
  return true;
}
}  // namespace

std::unique_ptr<RenderBackend> makeHeadlessBackend(int w, int h) {
  w = std::max(1, w);
  h = std::max(1, h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    logLine(std::string("render: cannot make the frame surface: ") + SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
  if (!r) {
    logLine(std::string("render: cannot make the software renderer: ") + SDL_GetError());
    SDL_FreeSurface(s);
    return nullptr;
  }
  return std::make_unique<HeadlessBackend>(s, r);
}

std::unique_ptr<RenderBackend> makeWindowBackend(int w, int h, const std::string& title, bool software) {
  if (!initVideo()) return nullptr;
  // With no display SDL falls back to drivers that show nothing: a window there is a window
  // nobody sees, and a program waiting on it would wait for ever.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
    logLine(std::string("render: no display to open a window on (the video driver is '") + driver + "')");
    return nullptr;
  }
  w = std::max(1, w);
  h = std::max(1, h);
  // Large profiles start scaled down to fit the desktop, leaving room for window borders.
  int ww = w, wh = h;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    double s = std::min({1.0, (usable.w - 40) / static_cast<double>(w), (usable.h - 60) / static_cast<double>(h)});
    if (s > 0) ww = static_cast<int>(w * s), wh = static_cast<int>(h * s);
  }
  SDL_Window* win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!win) {
    logLine(std::string("render: cannot open the window: ") + SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateRenderer(win, -1, software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_TARGETTEXTURE);
  if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    logLine(std::string("render: cannot make a renderer: ") + SDL_GetError());
    SDL_DestroyWindow(win);
    return nullptr;
  }
  auto b = std::make_unique<WindowBackend>(win, r, w, h);
  b->fit();
  if (b->targetFailed()) return nullptr;  // the backend's destructor closes the window
  return b;
}

}  // namespace engine
