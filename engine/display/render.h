// Drawing the display list each frame (frame stage 900) through the active front end,
// and reading the result back (screenshots, pixel checks).
#pragma once
#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/frontend.h"

namespace engine::render {

enum class Frontend { Headless, Window };

struct Options {
  Frontend frontend = Frontend::Headless;
  std::string title = "Zorvelia";
  Color background{0, 0, 0, 1};
  bool softwareWindow = false;  // the window with SDL's software renderer
};

// Starts the front end at the device profile's pixel size (engine::device()) and hooks the
// frame stages (100: window events, 900: drawing). A running front end is stopped first.
// Stage 900 draws and shows a frame only when something was marked dirty (display.h:
// markDirty) since the last one; otherwise the frame shown stays.
bool start(const Options& o = {});
void stop();
bool active();
RenderBackend* backend();
SDL_Renderer* sdlRenderer();
void setBackground(const Color& c);
const Color& background();

// Draws the display list and shows it, changed or not; false without a front end.
bool drawFrame();
// Draws the display list into the current target of an SDL renderer with the
// content-to-pixel transform of engine::screen() (for tools that own their renderer).
void drawDisplayList(SDL_Renderer* r);

// Offscreen drawing: draw runs with the renderer's target set to a transparent w by h pixel
// texture, which comes back as straight-alpha RGBA32 pixels (the caller frees them). nullptr
// with a diagnostic when no front end runs.
SDL_Surface* drawOffscreen(int w, int h, const std::function<void(SDL_Renderer*)>& draw);
// Draws one object and what it holds as it shows on the stage (its ancestors' transforms, not
// their alpha or visibility) through contentToPixels, into a target of that pixel size.
void drawObject(SDL_Renderer* r, const DisplayObject& o, const Affine& contentToPixels, int targetW, int targetH);

// The frame as it stands (drawn first when something changed since the last one): a PNG
// file, whole RGBA pixels, or one pixel at a content point.
bool screenshot(const std::string& path);
bool readFrame(std::vector<uint8_t>& rgba, int& w, int& h);
// RGBA of the device pixel under content point (x, y); {0,0,0,0} outside the frame.
std::array<uint8_t, 4> pixel(double x, double y);

struct Stats {
  int objectsDrawn = 0;
  int drawCalls = 0;
};
const Stats& lastFrameStats();
// Frames drawn since the front end started (frames skipped because nothing changed do not count).
unsigned long long framesDrawn();

}  // namespace engine::render
