// Bitmap masks on objects and groups: a greyscale image whose brightness decides how much of
// the object shows (white: all, black and the area outside the image: nothing). The mask also
// limits where the object takes touches. The renderer composites a masked object on the CPU
// once and reuses the result until the object, what it holds or the mask changes.
//
//   engine::setMask(group, "mask.png");               // centred on the group's origin
//   group->set("maskScaleX", 2);                       // maskX, maskY, maskRotation likewise
//   group->set("isHitTestMasked", false);              // touches ignore the mask
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/platform/files.h"

namespace engine {

struct Mask {
  TextureRef image;
  // Placement of the image's centre in the object's local coordinates.
  double x = 0, y = 0, xScale = 1, yScale = 1, rotation = 0;
  bool hitTestMasked = true;
  // The image's brightness times its opacity, 0..255, row by row (filled by setMask).
  std::vector<uint8_t> coverage;
  int coverageW = 0, coverageH = 0;

  // The composite the renderer made last, and what it was made from.
  struct Composite {
    TextureRef texture;
    uint64_t signature = 0;
    double a = 0, b = 0, c = 0, d = 0, fx = 0, fy = 0;  // linear part and fractional offset
    int px = 0, py = 0;                                  // its top left, relative to the offset's whole part
  } cache;
};

// Masks obj with an image file; a missing or unreadable file gives a diagnostic, false, and
// leaves obj as it was. setMask with a null texture or clearMask takes the mask off.
bool setMask(const ObjRef& obj, const std::string& file, Dir dir = Dir::Resource);
bool setMask(const ObjRef& obj, TextureRef image);
void clearMask(const ObjRef& obj);
const Mask* maskOf(const DisplayObject& obj);

// How much of the object shows at a point in its local coordinates, 0..1 (1 without a mask).
double maskCoverage(const DisplayObject& obj, double lx, double ly);
// Whether the mask lets a touch at content point (x, y) reach obj: coverage of at least one
// half, or no mask, or a mask that does not limit touches.
bool maskTakesTouch(const DisplayObject& obj, double x, double y);

// By-name properties maskX, maskY, maskScaleX, maskScaleY, maskRotation, isHitTestMasked;
// false when the key is not one of them or the object has no mask.
bool getMaskProperty(const DisplayObject& obj, std::string_view key, Value& out);
bool setMaskProperty(DisplayObject& obj, std::string_view key, const Value& v);

// ---- for the renderer ------------------------------------------------------------------------
// The local-space box the masked object can show in: its drawing box cut to the mask image.
Bounds maskedBounds(const DisplayObject& obj);
// Changes whenever obj or anything it holds changes what it draws.
uint64_t drawSignature(const DisplayObject& obj);
// Scales the alpha of an RGBA32 surface by the mask; toLocal maps a surface pixel's centre
// to the object's local coordinates.
void applyMask(SDL_Surface* rgba, const DisplayObject& obj, const Affine& toLocal);

}  // namespace engine
