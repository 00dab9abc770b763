// The window front end on a virtual X display, fed SDL events as the desktop sends them, so a
// test's keys, mouse and fingers take the path a user's input takes (the front end names the
// keys, maps the mouse to touch 1 and applies the mirror key and the multitouch switch).
//
//   zvtest::HeadlessApp app({.render = false});
//   zvtest::WindowSession win;                  // after the app; skip when !win.ok()
//   zvtest::WindowSession::key(SDLK_ESCAPE, true);
//   app.frame();                                // the front end takes the events
//
// Window points are content points: the window opens at the default phone's 640 by 960.
#pragma once
#include <SDL2/SDL.h>
#include <sys/types.h>

#include <string>

namespace zvtest {

// An Xvfb server on a display number it picks itself; display() is empty when none could be
// started (Xvfb missing).
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A virtual display and the window front end on it (accelerated or software renderer).
// Construct after the HeadlessApp (made with render = false); the destructor closes the window
// and puts SDL back on its dummy video driver.
class WindowSession {
 public:
  explicit WindowSession(bool software = false);
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;
  // False when there is no virtual display (why() says so) or the window did not open.
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  const std::string& display() const { return display_.display(); }

  // Queues SDL events for the window; the next frame's event stage takes them.
  static void key(SDL_Keycode k, bool down, Uint16 mod = KMOD_NONE, bool repeat = false);
  static void mouseButton(bool down, int x, int y);
  static void mouseMotion(int x, int y, bool leftHeld = true);
  // A screen finger at window point (x, y) (SDL gives fingers in 0..1 of the window).
  static void finger(Uint32 type, SDL_FingerID id, double x, double y);
  // The Ctrl key down or up, as SDL then reports the modifier state (SDL_GetModState) and as
  // the key events carry it.
  static void holdCtrl(bool held);

 private:
  VirtualDisplay display_;
  bool ok_ = false;
  std::string why_;
};

}  // namespace zvtest
