// Render-to-texture: snapshots (image objects drawn from a group of their own, optionally
// blurred), captures of the screen, and saving an object or the screen as a PNG file.
// Everything here draws through the running front end, the window and headless alike.
//
//   auto snap = engine::newSnapshot(parent, 300, 200);
//   engine::newRect(snap->group(), 0, 0, 100, 50);     // coordinates centred on the snapshot
//   snap->setBlur(engine::BlurParams{.hSize = 4, .vSize = 4});
//   snap->invalidate();                                  // draws the group into the picture
//   engine::saveScreen(engine::pathFor("shot.png"));
#pragma once
#include <SDL2/SDL.h>

#include <optional>
#include <string>

#include "engine/display/blur.h"
#include "engine/display/display.h"

namespace engine {

class SnapshotObject : public ImageObject {
 public:
  enum class Source { Group, Screen };
  SnapshotObject(double w, double h, Source src);
  ~SnapshotObject() override;

  // What a group snapshot draws: children placed around the snapshot's centre. Not on the stage.
  const GroupRef& group() const { return group_; }
  Source source() const { return src_; }
  // Draws the group (or the screen, leaving this snapshot out) into the picture now, blurred
  // when a blur is set. False, with a diagnostic, without a front end.
  bool invalidate();
  // A Gaussian blur of the picture (sizes and sigmas in content units), or none. The unblurred
  // picture is kept, so changing the blur does not draw the group again.
  void setBlur(std::optional<BlurParams> p);
  const std::optional<BlurParams>& blur() const { return blur_; }

 protected:
  bool getNative(std::string_view key, Value& out) const override;
  static const PropertyTable<SnapshotObject>& properties();
  void onRemoved() override;

 private:
  void show();
  GroupRef group_;
  Source src_;
  SDL_Surface* raw_ = nullptr;  // the last drawing, before the blur
  std::optional<BlurParams> blur_;
};

// A snapshot of w by h content units (its group empty, its picture transparent until
// invalidate); nullptr for a size not above 0.
std::shared_ptr<SnapshotObject> newSnapshot(const GroupRef& parent, double w, double h);
// The visible screen as it is drawn now, as a snapshot covering the visible area (centred on
// it) in parent; nullptr without a front end.
std::shared_ptr<SnapshotObject> captureScreen(const GroupRef& parent = nullptr);

// The pixels of an object as it shows on the stage over its content bounds, at the device's
// pixel scale (the caller frees them); nullptr for an object that draws nothing.
SDL_Surface* objectPixels(const DisplayObject& obj);
// The whole device screen drawn now, background included.
SDL_Surface* screenPixels();

// PNG files written atomically (a temporary file beside the target, then a rename). A failure
// gives a diagnostic and false, and leaves any file that was there.
bool savePNG(SDL_Surface* s, const std::string& path);
bool saveObject(const DisplayObject& obj, const std::string& path);
bool saveScreen(const std::string& path);

}  // namespace engine
