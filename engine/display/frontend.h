// The two platform front ends behind one interface: a desktop window (the phone simulator)
// and an in-memory software surface for tests, benchmarks and screenshots.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual SDL_Renderer* renderer() = 0;
  // Device pixel size of the frame the display list is drawn into.
  virtual int pixelWidth() const = 0;
  virtual int pixelHeight() const = 0;
  // Makes the frame the drawing target; false when it cannot be drawn into. What is drawn
  // next is the whole frame.
  virtual bool beginFrame() = 0;
  // Shows the frame (the window letterboxes it into its current size).
  virtual void endFrame() = 0;
  // Whether the drawing target still holds the last frame drawn. A window drawing straight
  // into itself loses it at every present (and when uncovered or resized): the frame must be
  // drawn again, without showing it, before it can be read.
  virtual bool frameHeld() const { return true; }
  // RGBA bytes of a rectangle of the last frame, row by row; false unless frameHeld().
  virtual bool readPixels(const SDL_Rect& r, std::vector<uint8_t>& rgba) = 0;
  // Takes platform events (window: mouse, keys, quit); headless: none.
  virtual void pollEvents() {}
  virtual bool isWindow() const { return false; }
};

// Software renderer into an SDL_Surface of w by h device pixels.
std::unique_ptr<RenderBackend> makeHeadlessBackend(int w, int h);
// A resizable window whose frame is w by h device pixels; the window starts at that size
// scaled down to fit the desktop. While the window's output is w by h pixels the frame is
// drawn straight into it; otherwise into a target texture, letterboxed into the window.
// nullptr (with a diagnostic) when no window can be made, or when the only video driver shows
// nothing ("offscreen" or "dummy": there is no display).
std::unique_ptr<RenderBackend> makeWindowBackend(int w, int h, const std::string& title, bool software = false);

}  // namespace engine
