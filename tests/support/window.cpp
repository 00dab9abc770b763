// The virtual display and the window session shared by the window tests.
#include "support/window.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/display/render.h"

// Starts an Xvfb server as a child process, learns its display number through a pipe, points SDL's
// x11 driver at it and opens the engine's window there. The session holds the server as a member,
// so it runs before the session's constructor body and is stopped only after the destructor body
// has closed the window. A failed start is reported through an empty display name or ok_. The
// input methods build SDL events by hand and queue them for the renderer's current window.
extern char** environ;

namespace zvtest {

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return;
  std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x1200x24", "-nolisten", "tcp", nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The child has its own copy of the write end. With this one closed too, a server that dies
  // early ends the read at once, where an open one would leave poll waiting its 15 s.
  close(fds[1]);
  if (rc != 0) {
    pid_ = -1;
    close(fds[0]);
    return;
  }
  // The server writes its display number once it takes connections.
  std::string got;
  pollfd p{fds[0], POLLIN, 0};
  // The number may come in pieces: "9" and then "9\n" give ":99".
  while (got.find('\n') == std::string::npos && poll(&p, 1, 15000) == 1) {
    char buf[16];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (got.find('\n') != std::string::npos) display_ = ":" + got.substr(0, got.find('\n'));
}

VirtualDisplay::~VirtualDisplay() {
  // pid_ stays -1 when nothing was started, and kill with -1 would signal every process this user
  // may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

WindowSession::WindowSession(bool software) {
  if (display_.display().empty()) {
    why_ = "no virtual X display (Xvfb) to open a window on";
    return;
  }
  // SDL chooses its video driver at initialisation, so a running subsystem has to close before the
  // variables change.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", display_.display().c_str(), 1);
  // The display's pointer rests at its centre, where the window opens: entering the window
  // it would send a motion of its own into the test's drags. It waits in a corner instead.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_WarpMouseGlobal(0, 0);
  engine::render::Options o;
  o.frontend = engine::render::Frontend::Window;
  o.softwareWindow = software;
  ok_ = engine::render::start(o);
  if (!ok_) why_ = "no window on " + display_.display();
  SDL_SetModState(KMOD_NONE);
}

WindowSession::~WindowSession() {
  engine::render::stop();
  SDL_SetModState(KMOD_NONE);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
}

namespace {
Uint32 windowId() {
  SDL_Renderer* r = engine::render::sdlRenderer();
  SDL_Window* w = r ? SDL_RenderGetWindow(r) : nullptr;
  return w ? SDL_GetWindowID(w) : 0;
}
}  // namespace

void WindowSession::key(SDL_Keycode k, bool down, Uint16 mod, bool repeat) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = windowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = k;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

void WindowSession::mouseButton(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = windowId();
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void WindowSession::mouseMotion(int x, int y, bool leftHeld) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = windowId();
  e.motion.state = leftHeld ? SDL_BUTTON_LMASK : 0;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void WindowSession::finger(Uint32 type, SDL_FingerID id, double x, double y) {
  int w = 0, h = 0;
  SDL_Renderer* r = engine::render::sdlRenderer();
  if (SDL_Window* win = r ? SDL_RenderGetWindow(r) : nullptr) SDL_GetWindowSize(win, &w, &h);
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  // In a window 640 wide, x = 320 becomes 0.5. Without a window the size stays 0 and the division
  // is skipped.
  e.tfinger.x = w > 0 ? static_cast<float>(x / w) : 0;
  e.tfinger.y = h > 0 ? static_cast<float>(y / h) : 0;
  e.tfinger.pressure = 1;
  e.tfinger.windowID = windowId();
  SDL_PushEvent(&e);
}

void WindowSession::holdCtrl(bool held) {
  // SDL_PushEvent only queues the event and leaves SDL's modifier state alone, so the state is set
  // separately.
  SDL_SetModState(held ? KMOD_LCTRL : KMOD_NONE);
  key(SDLK_LCTRL, held, held ? KMOD_LCTRL : KMOD_NONE);
}

}  // namespace zvtest
