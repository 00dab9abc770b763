// Snapshots and captures: offscreen drawing of a group or the stage, the kept unblurred
// picture and its blurred copy, and atomic PNG files.
#include "engine/display/snapshot.h"

#include "engine/display/properties.h"

#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/platform/files.h"
#include "engine/display/image.h"
#include "engine/core/log.h"
#include "engine/display/render.h"
#include "engine/platform/system.h"

namespace engine {

namespace {
// Rounds to the nearest whole device pixel, at least 1, so a tiny size still gets a surface: at a
// scale of 1.5, 101 units give 152.
int pixelsFor(double units) { return std::max(1, static_cast<int>(std::lround(units * screen().scaleFactor))); }

// The result is a separate surface owned by the caller, so show() can blur it while raw_ stays
// sharp. Null comes back for null input or a failed conversion.
SDL_Surface* copyOf(SDL_Surface* s) { return s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr; }

// The origin is in device pixels and is added after scaling, which is why captureScreen divides it
// by the scale to get back to content units.
Affine devicePixels() {
  const ScreenMetrics& sm = screen();
  return {sm.scaleFactor, 0, 0, sm.scaleFactor, sm.originX, sm.originY};
}
}  // namespace

SnapshotObject::SnapshotObject(double w, double h, Source src)
    : ImageObject(nullptr, {}, w, h), group_(std::make_shared<Group>()), src_(src) {}

SnapshotObject::~SnapshotObject() {
  if (raw_) SDL_FreeSurface(raw_);
}

void SnapshotObject::onRemoved() {
  if (group_) {
    // The loop walks a list of its own, from the last child to the first, because removeObject may
    // change the group's list.
    auto kids = group_->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) removeObject(*it);
  }
  if (raw_) SDL_FreeSurface(raw_);
  // Cleared so that the destructor, which runs later, does not free the same surface again.
  raw_ = nullptr;
}

const PropertyTable<SnapshotObject>& SnapshotObject::properties() {
  static const PropertyTable<SnapshotObject> t{{
      {"group", [](const SnapshotObject& o, Value& out) { return out = Value(ObjRef(o.group_)), true; }},
  }};
  return t;
}
bool SnapshotObject::getNative(std::string_view k, Value& out) const {
  return properties().get(*this, k, out) || ImageObject::getNative(k, out);
}

bool SnapshotObject::invalidate() {
  if (!valid_) return false;
  SDL_Surface* s = nullptr;
  if (src_ == Source::Screen) {
    // The old value is put back afterwards, so a snapshot that was already hidden stays hidden.
    bool was = visible_;
    visible_ = false;  // a capture of the screen leaves itself out
    s = screenPixels();
    visible_ = was;
  } else {
    int pw = pixelsFor(w_), ph = pixelsFor(h_);
    // The scale comes from the rounded size, so the drawing fills the surface exactly: 101 units
    // on 152 pixels use 152/101, not 1.5. The shift by half the size puts the group's origin in
    // the centre.
    double sx = pw / w_, sy = ph / h_;
    Affine toPixels{sx, 0, 0, sy, pw / 2.0, ph / 2.0};
    s = render::drawOffscreen(pw, ph, [&](SDL_Renderer* r) { render::drawObject(r, *group_, toPixels, pw, ph); });
  }
  // The old picture is released only once a new one exists, so a failed drawing leaves the
  // previous one showing.
  if (!s) return false;
  if (raw_) SDL_FreeSurface(raw_);
  raw_ = s;
  show();
  return true;
}

void SnapshotObject::setBlur(std::optional<BlurParams> p) {
  if (blur_ == p) return;
  blur_ = p;
  // Before the first drawing there is nothing to blur; the setting is kept and invalidate()
  // applies it.
  if (raw_) show();
}

void SnapshotObject::show() {
  SDL_Surface* pic = copyOf(raw_);
  if (!pic) return;
  if (blur_) {
    // Blur values are in content units but the surface is in device pixels: at a scale of 2, an
    // hSize of 4 becomes 8.
    double k = screen().scaleFactor;
    BlurParams px{static_cast<int>(std::lround(blur_->hSize * k)), static_cast<int>(std::lround(blur_->vSize * k)),
                  blur_->hSigma * k, blur_->vSigma * k};
    gaussianBlur(pic, px);
  }
  // The size is read before pic is handed over; pic is not touched afterwards. The factor w_ / pw
  // is content units per pixel.
  int pw = pic->w, ph = pic->h;
  setSource(textureFromSurface(pic, w_ / pw), SheetFrame{0, 0, pw, ph});
}

std::shared_ptr<SnapshotObject> newSnapshot(const GroupRef& parent, double w, double h) {
  // Written as a negation so that NaN is refused too.
  if (!(w > 0 && h > 0)) {
    logLine("snapshot: the size must be above 0");
    return nullptr;
  }
  auto s = std::make_shared<SnapshotObject>(w, h, SnapshotObject::Source::Group);
  (parent ? parent : stage())->insert(s);
  return s;
}

std::shared_ptr<SnapshotObject> captureScreen(const GroupRef& parent) {
  const ScreenMetrics& sm = screen();
  const DeviceProfile& dev = device();
  double w = dev.pixelWidth / sm.scaleFactor, h = dev.pixelHeight / sm.scaleFactor;
  auto s = std::make_shared<SnapshotObject>(w, h, SnapshotObject::Source::Screen);
  // Drawn before it is inserted, so a failure leaves the parent unchanged.
  if (!s->invalidate()) return nullptr;
  // The visible area's left edge lies at -originX / scaleFactor. With an origin of 100, a scale of
  // 2 and 1000 pixels across, w is 500, the edge is -50 and the centre 200.
  s->setPosition(-sm.originX / sm.scaleFactor + w / 2, -sm.originY / sm.scaleFactor + h / 2);
  (parent ? parent : stage())->insert(s);
  return s;
}

SDL_Surface* objectPixels(const DisplayObject& obj) {
  if (!obj.isValid()) return nullptr;
  Bounds b = obj.contentBounds();
  double k = screen().scaleFactor;
  // Rounding outwards keeps partly covered edge pixels: from 10.3 to 20.2 at a scale of 2 gives 20
  // to 41, so 21 pixels.
  int x0 = static_cast<int>(std::floor(b.xMin * k)), y0 = static_cast<int>(std::floor(b.yMin * k));
  int pw = static_cast<int>(std::ceil(b.xMax * k)) - x0, ph = static_cast<int>(std::ceil(b.yMax * k)) - y0;
  if (pw <= 0 || ph <= 0) {
    logLine("snapshot: the object draws nothing");
    return nullptr;
  }
  Affine toPixels{k, 0, 0, k, static_cast<double>(-x0), static_cast<double>(-y0)};
  return render::drawOffscreen(pw, ph, [&](SDL_Renderer* r) { render::drawObject(r, obj, toPixels, pw, ph); });
}

SDL_Surface* screenPixels() {
  const DeviceProfile& dev = device();
  int w = dev.pixelWidth, h = dev.pixelHeight;
  return render::drawOffscreen(w, h, [&](SDL_Renderer* r) {
    auto bg = render::background();
    auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    SDL_SetRenderDrawColor(r, b(bg.r), b(bg.g), b(bg.b), 255);
    // The frame starts as opaque background, and the stage is drawn over it.
    SDL_RenderClear(r);
    render::drawObject(r, *stage(), devicePixels(), w, h);
  });
}

bool savePNG(SDL_Surface* s, const std::string& path) {
  if (!s || path.empty()) {
    logLine("snapshot: nothing to save to '" + path + "'");
    return false;
  }
  // The temporary file shares the target's directory, so the rename stays within one file system.
  // mkstemp replaces the X's in place, leaving the real name in tmp.
  std::string tmp = path + ".part-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    logLine("snapshot: cannot write beside " + path);
    return false;
  }
  // Only the reserved name is needed, since IMG_SavePNG opens the path itself.
  close(fd);
  if (IMG_SavePNG(s, tmp.c_str()) != 0) {
    logLine("snapshot: cannot save " + path + ": " + IMG_GetError());
    removeFile(tmp);
    return false;
  }
  std::string err;
  if (!renameFile(tmp, path, &err)) {
    logLine("snapshot: cannot save " + path + ": " + err);
    removeFile(tmp);
    return false;
  }
  return true;
}

bool saveObject(const DisplayObject& obj, const std::string& path) {
  SDL_Surface* s = objectPixels(obj);
  // savePNG does not free the surface, so it is freed here whether or not saving worked.
  bool ok = s && savePNG(s, path);
  if (s) SDL_FreeSurface(s);
  return ok;
}

bool saveScreen(const std::string& path) {
  SDL_Surface* s = screenPixels();
  bool ok = s && savePNG(s, path);
  if (s) SDL_FreeSurface(s);
  return ok;
}

}  // namespace engine
