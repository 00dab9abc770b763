// The headless engine fixture shared by engine, kit and app tests.
#include "support/headless.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "engine/platform/files.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/display/render.h"
#include "engine/display/text.h"

namespace zvtest {

// Surrounds one test with a working engine: the constructor records the runtime's listeners and
// the number of loaded modules first, makes the scratch folders, then sets up loop, system,
// directories, display and input, and starts the renderer last if asked. The destructor compares
// the module count with the recorded one to decide whether the listeners go back. In between, the
// methods hand straight over to the engine; two free helpers compare pixels and write a two-colour
// image.
HeadlessApp::HeadlessApp(const HeadlessOptions& o)
    : listeners_(engine::runtime()), modulesAtStart_(engine::loadOrder().size()) {
  // mkdtemp fills in the X's in place, so it gets the string's own writable buffer; it returns
  // null on failure.
  std::string tmpl = (std::filesystem::temp_directory_path() / "zvtest-XXXXXX").string();
  if (char* d = mkdtemp(tmpl.data())) root_ = d;
  docs_ = root_ + "/documents";
  temp_ = root_ + "/temporary";
  std::filesystem::create_directories(docs_);
  std::filesystem::create_directories(temp_);
  engine::initLoop({o.fps, true});
  engine::setSystem(o.content, o.device);
  engine::setDirectories(ZV_RESOURCE_DIR, docs_, temp_);
  engine::resetDisplay();
  engine::input::reset();
  if (o.render) {
    engine::render::Options ro;
    ro.background = o.background;
    engine::render::start(ro);
  }
}

HeadlessApp::~HeadlessApp() {
  engine::resetDisplay();
  // Listeners the test added go, unless a module loaded meanwhile: modules load once per run
  // and register theirs for the whole run.
  if (engine::loadOrder().size() == modulesAtStart_) engine::runtime() = listeners_;
  engine::input::reset();
  engine::render::stop();
  engine::closeFonts();
  std::error_code ec;
  // The error_code form keeps a failed delete from throwing out of the destructor.
  if (!root_.empty()) std::filesystem::remove_all(root_, ec);
}

void HeadlessApp::frame() { engine::runFrame(); }
void HeadlessApp::advance(double ms) { engine::advance(ms); }
void HeadlessApp::draw() { engine::render::drawFrame(); }
bool HeadlessApp::screenshot(const std::string& path) { return engine::render::screenshot(path); }
std::array<uint8_t, 4> HeadlessApp::pixel(double x, double y) const { return engine::render::pixel(x, y); }

bool near(const std::array<uint8_t, 4>& a, const std::array<uint8_t, 4>& b, int tol) {
  // The channels become int before subtracting, so 3 - 10 is -7 and not 249.
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - b[i]) > tol) return false;
  return true;
}

void saveHalves(const std::string& path, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  // An odd width gives blue the spare column: w = 5 makes red 2 wide and blue 3.
  SDL_Rect l{0, 0, w / 2, h}, r{w / 2, 0, w - w / 2, h};
  SDL_FillRect(s, &l, SDL_MapRGBA(s->format, 255, 0, 0, 255));
  SDL_FillRect(s, &r, SDL_MapRGBA(s->format, 0, 0, 255, 255));
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
}

}  // namespace zvtest
