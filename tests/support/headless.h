// A headless engine for tests: virtual clock, the default device profile, the repository as
// resource directory, fresh documents and temporary folders, and the software renderer.
//
//   zvtest::HeadlessApp app;              // everything set up; the stage is empty
//   auto r = engine::newRect(nullptr, 100, 100, 50, 50);
//   app.frame();                          // one loop frame (timers, stages, drawing)
//   auto px = app.pixel(100, 100);        // RGBA at a content point of the last frame
//   app.screenshot(app.tempPath("a.png"));
//   app.advance(500);                     // virtual time: timers, transitions, sprites
//
// The destructor removes every object, puts the runtime's listeners back as they were when the
// fixture was made (a listener a test added cannot outlive the test; but when a module loaded
// meanwhile they stay, since modules load once per run and listen for all of it), stops the
// renderer and deletes the scratch folders.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/events.h"
#include "engine/display/display.h"
#include "engine/platform/system.h"

namespace zvtest {

struct HeadlessOptions {
  int fps = 30;
  engine::DeviceProfile device{};        // default: the 640 by 960 phone
  engine::ContentConfig content{};
  bool render = true;                     // false: no renderer (pure display-list tests)
  engine::Color background{0, 0, 0, 1};
};

class HeadlessApp {
 public:
  explicit HeadlessApp(const HeadlessOptions& o = {});
  ~HeadlessApp();
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;

  // Runs one frame of the loop (due timers, then every stage, drawing last).
  void frame();
  // Moves the virtual clock forward, running the frames and timers that fall due.
  void advance(double ms);
  // Draws the display list now without running a loop frame.
  void draw();
  bool screenshot(const std::string& path);
  // RGBA of the last frame at a content point.
  std::array<uint8_t, 4> pixel(double x, double y) const;

  const std::string& documentsDir() const { return docs_; }
  const std::string& temporaryDir() const { return temp_; }
  std::string tempPath(const std::string& name) const { return temp_ + "/" + name; }

 private:
  std::string root_, docs_, temp_;
  engine::Dispatcher listeners_;  // the runtime's listeners when the fixture was made
  size_t modulesAtStart_;         // modules loaded by then
};

// True when two colours differ by at most tol in every channel.
bool near(const std::array<uint8_t, 4>& a, const std::array<uint8_t, 4>& b, int tol = 8);

// Writes a w by h PNG whose left half is red and right half blue.
void saveHalves(const std::string& path, int w, int h);

}  // namespace zvtest
