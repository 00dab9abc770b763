// The display list: a stage of groups and drawable objects in content coordinates, their
// properties (typed and by name), listeners, removal, hit-testing and touch focus.
// Sections: basic types, DisplayObject, Group/Container, drawable kinds, builders,
// removal and extensions, touches.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/events.h"
#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace engine {

// ---- basic types ---------------------------------------------------------------------------
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};
// A colour list of one to four numbers 0..1: gray; gray, alpha; r, g, b; r, g, b, a.
// False (and `out` untouched) when the value is not such a list.
bool colorFromValue(const Value& v, Color& out);
bool colorFromNumbers(const std::vector<double>& n, Color& out);

struct Texture;  // a decoded image (engine/display/image.h); shared by every object drawing it
using TextureRef = std::shared_ptr<Texture>;

// A fill or stroke: a solid colour, a two-colour gradient, or an image stretched over the
// shape. A composite fill is drawn with its first paint.
struct Paint {
  enum class Type { None, Solid, Gradient, Image } type = Type::None;
  Color color;             // Solid; the start colour of a gradient
  Color color2;            // end colour of a gradient
  std::string direction = "down";  // gradient: "down", "up", "left", "right"
  TextureRef image;        // Image
};
// A fill value: a colour list, or a record of type "gradient", "image" or "composite".
bool paintFromValue(const Value& v, Paint& out);

enum class BlendMode { Normal, Add, Multiply, Screen };

struct Bounds {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Affine map (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  void apply(double x, double y, double& ox, double& oy) const {
    ox = a * x + c * y + tx;
    oy = b * x + d * y + ty;
  }
  Affine operator*(const Affine& r) const;  // this after r
  Affine inverse() const;
};
// The axis-aligned box around b mapped through m.
Bounds transformBounds(const Affine& m, const Bounds& b);

// Frames are drawn only when something shown may have changed. Every change to a display
// object marks the screen dirty; any other module whose drawing changes without one (a
// texture written in place, a new screen size, a window uncovered) calls markDirty().
// isDirty() is true when a change was marked since the last clearDirty() (the renderer's).
namespace detail {
extern bool gDirty;
}
inline void markDirty() { detail::gDirty = true; }
inline bool isDirty() { return detail::gDirty; }
inline void clearDirty() { detail::gDirty = false; }

enum class Kind {
  Group, Container, Rect, RoundedRect, Circle, Image, Text, EmbossedText, Line, Polygon, Sprite,
  Emitter  // particle emitters (engine/display/emitter.h)
};
const char* kindName(Kind k);

class Group;
template <class T>
class PropertyTable;  // engine/display/properties.h
using GroupRef = std::shared_ptr<Group>;
struct StrokeDash;  // engine/display/dash.h
struct Mask;        // engine/display/mask.h

// ---- DisplayObject -------------------------------------------------------------------------
class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  explicit DisplayObject(Kind k) : kind_(k) {}
  virtual ~DisplayObject();
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  Kind kind() const { return kind_; }
  bool isGroup() const { return kind_ == Kind::Group || kind_ == Kind::Container; }
  // False once removed: reads then give defaults and writes are ignored.
  bool isValid() const { return valid_; }

  // Position, anchor, rotation (degrees, clockwise), scale (negative flips).
  double x() const { return x_; }
  double y() const { return y_; }
  void setX(double v);
  void setY(double v);
  void setPosition(double x, double y);
  double rotation() const { return rotation_; }
  void setRotation(double deg);
  double xScale() const { return xScale_; }
  double yScale() const { return yScale_; }
  void setXScale(double v);
  void setYScale(double v);
  void scale(double sx, double sy);  // multiplies the current scale
  void translate(double dx, double dy);
  void rotate(double deg);
  double anchorX() const { return anchorX_; }
  double anchorY() const { return anchorY_; }
  void setAnchorX(double v);
  void setAnchorY(double v);
  double alpha() const { return alpha_; }
  void setAlpha(double v);  // clamped to 0..1
  bool isVisible() const { return visible_; }
  void setVisible(bool v);
  bool isHitTestable() const { return hitTestable_; }
  void setHitTestable(bool v);
  // The layer keepOnTop gave it (0 for ordinary objects).
  int topLayer() const { return topLayer_; }
  BlendMode blendMode() const { return blend_; }
  void setBlendMode(BlendMode m);

  // The unscaled size of the object (a group: of its children's bounds).
  virtual double width() const;
  virtual double height() const;
  virtual void setWidth(double w);
  virtual void setHeight(double h);
  // Size and bounding box on the stage through every ancestor's transform.
  double contentWidth() const;
  double contentHeight() const;
  Bounds contentBounds() const;
  void localToContent(double x, double y, double& cx, double& cy) const;
  void contentToLocal(double cx, double cy, double& x, double& y) const;
  // The transform from local coordinates (anchor applied) to the parent's, and to content.
  Affine localTransform() const;
  Affine contentTransform() const;
  // The local-space box of what the object draws (before anchor offsets are applied, the
  // box's top left is at -anchor * size).
  virtual Bounds localBounds() const;
  // True when the local point lies on what the object draws.
  virtual bool containsLocal(double lx, double ly) const;

  // Fill and stroke. setFillColor on an image tints it.
  const Paint& fill() const { return fill_; }
  void setFill(const Paint& p);
  void setFillColor(const Color& c);
  const Paint& stroke() const { return stroke_; }
  void setStroke(const Paint& p);
  void setStrokeColor(const Color& c);
  double strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(double w);

  // Parent group; nullptr for the stage and for removed or never-inserted objects.
  GroupRef parent() const { return parent_.lock(); }
  void toFront();
  void toBack();
  // Goes through the replaceable removal function (setRemovalFunction).
  void removeSelf();

  // Properties by name: native first, then registered extensions, then the own fields.
  Value get(const Value& key) const;
  void set(const Value& key, Value v);
  // The object's own field table (keys that are not native properties).
  const TableRef& fields() const { return fields_; }
  // Native property by name only (for transitions): false when no such numeric property.
  bool getNumber(std::string_view key, double& out) const;
  bool setNumber(std::string_view key, double v);

  // Per-object listeners ("touch", "tap", "finalize", "sprite", "collision", ...).
  void addEventListener(std::string_view name, const Value& listener);
  void removeEventListener(std::string_view name, const Value& listener);
  bool hasEventListener(std::string_view name) const;
  // Calls the listeners of event.name in order; with stopOnTrue the first truthy answer
  // stops the dispatch. The event's target is set to this object.
  Value dispatchEvent(const TableRef& event, bool stopOnTrue = false);
  Dispatcher& listeners() { return listeners_; }

  // An opaque slot for a subsystem's state tied to this object (the physics body).
  std::shared_ptr<void> physicsBody;
  // Drawing effects, set through engine/display/dash.h and engine/display/mask.h; null when none.
  std::shared_ptr<const StrokeDash> dashEffect;
  std::shared_ptr<Mask> maskEffect;
  // Counts as a change on screen (for effects whose state lives outside the object).
  void markChanged() { touched(); }

  // Bumped by every change that alters what is drawn (renderer caches test it).
  unsigned long long revision() const { return revision_; }

 protected:
  friend class Group;
  friend void defaultRemove(const ObjRef& obj);
  friend void keepOnTop(const ObjRef& obj, int layer);
  // A change to what the object draws. It marks the screen dirty only when the object can be
  // seen: changes to hidden objects or to objects off the stage (a blinking overlay kept
  // hidden, a list being built) do not make a frame; showing or inserting them does.
  void touched() {
    ++revision_;
    if (drawnOnStage()) markDirty();
  }
  // Visible, and every ancestor up to the stage visible.
  bool drawnOnStage() const;
  // Sets a drawn field, marking the object changed only when the value differs.
  template <class T>
  void assign(T& field, const T& v) {
    if (!valid_ || field == v) return;
    field = v;
    touched();
  }
  virtual bool getNative(std::string_view key, Value& out) const;
  virtual bool setNative(std::string_view key, const Value& v);
  static const PropertyTable<DisplayObject>& properties();
  virtual void onFillChanged() {}
  virtual void onRemoved() {}

  Kind kind_;
  bool valid_ = true;
  bool visible_ = true;
  bool hitTestable_ = false;
  int topLayer_ = 0;
  BlendMode blend_ = BlendMode::Normal;
  double x_ = 0, y_ = 0, rotation_ = 0, xScale_ = 1, yScale_ = 1;
  double anchorX_ = 0.5, anchorY_ = 0.5, alpha_ = 1;
  double strokeWidth_ = 0;
  Paint fill_, stroke_;
  std::weak_ptr<Group> parent_;
  TableRef fields_ = Table::make();
  Dispatcher listeners_;
  unsigned long long revision_ = 0;
};

// ---- groups --------------------------------------------------------------------------------
class Group : public DisplayObject {
 public:
  explicit Group(Kind k = Kind::Group);
  // Inserts on top; an object in another group is moved (reparented). Inserting an
  // ancestor of this group into it, or a removed object, is refused (false).
  // Virtual so that groups with an inner content group (scroll views) take what builders
  // put into them; their own parts go in through Group::insertAt.
  virtual bool insert(const ObjRef& child);
  // At a 1-based index (1 is the bottom); an index past the end puts it on top.
  virtual bool insertAt(int index, const ObjRef& child);
  int numChildren() const { return static_cast<int>(children_.size()); }
  // 1-based like the script layer; nullptr when out of range.
  ObjRef child(int index) const;
  const std::vector<ObjRef>& children() const { return children_; }
  int indexOf(const DisplayObject* child) const;  // 1-based; 0 when not a child
  // Detaches a child without removing it (it stays valid, parentless).
  bool detach(const ObjRef& child);

  double width() const override;
  double height() const override;
  void setWidth(double) override {}
  void setHeight(double) override {}
  Bounds localBounds() const override;
  bool containsLocal(double, double) const override { return false; }

 protected:
  friend class DisplayObject;
  friend void defaultRemove(const ObjRef& obj);
  bool getNative(std::string_view key, Value& out) const override;
  static const PropertyTable<Group>& properties();
  std::vector<ObjRef> children_;
};

// A group that clips its children to a width by height box centred on its origin.
// Its anchor moves its children (anchorChildren semantics): 0.5 centres them on the origin.
class Container : public Group {
 public:
  Container(double w, double h) : Group(Kind::Container), w_(w), h_(h) {}
  double width() const override { return w_; }
  double height() const override { return h_; }
  void setWidth(double w) override;
  void setHeight(double h) override;
  Bounds localBounds() const override;
  // The clip box in local coordinates.
  Bounds clipBox() const { return {-w_ / 2, -h_ / 2, w_ / 2, h_ / 2}; }

 private:
  double w_, h_;
};

// The shift a container gives its children (anchor 0.5 centres them on its origin); the
// identity for anything else. Drawing, hit-testing and bounds all apply it.
Affine childOffset(const DisplayObject& g);

// The root group that every visible object hangs from.
GroupRef stage();

// Keeps obj above its siblings of a lower layer (0: not kept on top, the default): what is
// inserted into its group or brought to the front later still goes beneath it. The engine's
// own overlays use the layers below; an alert shows over a web pop-up.
void keepOnTop(const ObjRef& obj, int layer);
inline constexpr int kWebPopupLayer = 1;
inline constexpr int kAlertLayer = 2;

// ---- drawable kinds ------------------------------------------------------------------------
// Rectangles, rounded rectangles and images have a width and height drawn from -anchor*size.
class RectObject : public DisplayObject {
 public:
  RectObject(Kind k, double w, double h, double corner = 0);
  double width() const override { return w_; }
  double height() const override { return h_; }
  void setWidth(double w) override;
  void setHeight(double h) override;
  double cornerRadius() const { return corner_; }
  void setCornerRadius(double r);
  Bounds localBounds() const override;
  bool containsLocal(double lx, double ly) const override;

 protected:
  bool getNative(std::string_view key, Value& out) const override;
  static const PropertyTable<RectObject>& properties();
  bool setNative(std::string_view key, const Value& v) override;
  double w_, h_, corner_;
};

class CircleObject : public DisplayObject {
 public:
  explicit CircleObject(double r);
  double radius() const { return r_; }
  void setRadius(double r);
  double width() const override { return 2 * r_; }
  double height() const override { return 2 * r_; }
  void setWidth(double w) override { setRadius(w / 2); }
  void setHeight(double h) override { setRadius(h / 2); }
  Bounds localBounds() const override;
  bool containsLocal(double lx, double ly) const override;

 protected:
  bool getNative(std::string_view key, Value& out) const override;
  static const PropertyTable<CircleObject>& properties();
  bool setNative(std::string_view key, const Value& v) override;
  double r_;
};

// A rectangle of texture: a whole image or one frame of an image sheet. The fill colour tints.
struct SheetFrame {
  int x = 0, y = 0, w = 0, h = 0;  // pixels in the image file
};
class ImageSheet;
using ImageSheetRef = std::shared_ptr<ImageSheet>;
class ImageSheet {
 public:
  TextureRef texture;
  std::vector<SheetFrame> frames;
  double contentScale = 1;  // content units per image pixel (0.5 for an "@2x" file)
  int numFrames() const { return static_cast<int>(frames.size()); }
};

class ImageObject : public RectObject {
 public:
  ImageObject(TextureRef tex, SheetFrame src, double w, double h);
  const TextureRef& texture() const { return tex_; }
  const SheetFrame& source() const { return src_; }
  void setSource(TextureRef tex, SheetFrame src);
  // The tint: the fill colour (white when none).
  Color tint() const;

 protected:
  TextureRef tex_;
  SheetFrame src_;
};

// Frame animation over an image sheet, driven by the loop's clock.
struct SpriteSequence {
  std::string name;
  std::vector<int> frames;    // 1-based sheet frame numbers
  double time = 0;            // ms for the whole sequence; 0: one frame per loop frame
  int loopCount = 0;          // 0: for ever
  enum class Direction { Forward, Bounce } loopDirection = Direction::Forward;
};
class SpriteObject : public ImageObject {
 public:
  SpriteObject(ImageSheetRef sheet, std::vector<SpriteSequence> seqs);
  void play();
  void pause();
  // Switches to a named sequence (frame 1, paused); unknown names are reported and ignored.
  void setSequence(const std::string& name);
  // 1-based frame within the current sequence.
  void setFrame(int frame);
  int frame() const { return frame_; }
  int numFrames() const;
  bool isPlaying() const { return playing_; }
  const std::string& sequence() const;
  double timeScale() const { return timeScale_; }
  void setTimeScale(double s) { timeScale_ = s > 0.05 ? s : 0.05; }
  // Advances the animation to the loop time nowMs (called by the sprite frame stage).
  void update(double nowMs);

 protected:
  bool getNative(std::string_view key, Value& out) const override;
  static const PropertyTable<SpriteObject>& properties();
  bool setNative(std::string_view key, const Value& v) override;
  void onRemoved() override;
  void showFrame();
  ImageSheetRef sheet_;
  std::vector<SpriteSequence> seqs_;
  size_t seq_ = 0;
  int frame_ = 1;
  bool playing_ = false;
  double startMs_ = 0, elapsedAtPause_ = 0, timeScale_ = 1;
  int loopsDone_ = 0;
};

// Text drawn with SDL_ttf. With a width > 0 it wraps to that width, aligned "left",
// "center" or "right"; "\n" always breaks.
struct TextOptions {
  std::string text;
  double x = 0, y = 0;
  double width = 0, height = 0;
  std::string font;            // file name in fontDir, or the system fonts below
  Dir fontDir = Dir::Resource;
  double fontSize = 24;
  std::string align = "left";
};
// The system regular and bold fonts.
inline constexpr const char* kSystemFont = "native.systemFont";
inline constexpr const char* kSystemFontBold = "native.systemFontBold";

struct TextImage;  // the rendered text (engine/display/text.h)
class TextObject : public DisplayObject {
 public:
  TextObject(Kind k, const TextOptions& o);
  const std::string& text() const { return opt_.text; }
  void setText(const std::string& t);
  double fontSize() const { return opt_.fontSize; }
  void setFontSize(double s);
  void setFont(const std::string& font, Dir dir = Dir::Resource);
  const TextOptions& options() const { return opt_; }
  double width() const override;
  double height() const override;
  void setWidth(double) override {}
  void setHeight(double) override {}
  Bounds localBounds() const override;
  bool containsLocal(double lx, double ly) const override;
  // Embossed text: highlight above-left, shadow below-right of the text.
  Color highlight{1, 1, 1, 1}, shadow{0, 0, 0, 1};
  void setEmbossColor(const Color& hi, const Color& sh);
  // The text rasterised in a colour at a scale (device pixels per content unit). Made on the
  // first draw, not before; slot 0 is the fill, 1 and 2 the emboss highlight and shadow.
  // The renderer drops the images of text that has gone undrawn for a while (text.h).
  std::shared_ptr<TextImage> image(double pixelScale, const Color& color, int slot = 0) const;
  bool holdsImage() const;
  void dropImages() const;
  // The drawn-frame number of the last image() call (text.h: textFrame()).
  unsigned long long lastDrawnFrame() const { return drawnAt_; }

 protected:
  bool getNative(std::string_view key, Value& out) const override;
  static const PropertyTable<TextObject>& properties();
  bool setNative(std::string_view key, const Value& v) override;
  void onRemoved() override { dropImages(); }
  void measure() const;
  TextOptions opt_;
  mutable double mw_ = -1, mh_ = 0;  // measured content size; -1: stale
  struct ImageSlot {
    std::shared_ptr<TextImage> img;
    double scale = 0;
    Color color;
    unsigned layout = 0;
  };
  mutable ImageSlot imgs_[3];
  unsigned layout_ = 0;  // bumped by every change of text, font or size
  mutable unsigned long long drawnAt_ = 0;
  mutable bool listed_ = false;  // in the renderer's list of text holding images
};

// A polyline of points in local coordinates, drawn with the stroke colour and width.
class LineObject : public DisplayObject {
 public:
  LineObject(double x1, double y1, double x2, double y2);
  void append(double x, double y);
  const std::vector<double>& points() const { return pts_; }  // x1, y1, x2, y2, ...
  double width() const override;
  double height() const override;
  void setWidth(double) override {}
  void setHeight(double) override {}
  Bounds localBounds() const override;
  bool containsLocal(double lx, double ly) const override;

 protected:
  std::vector<double> pts_;
};

// A filled polygon (concave allowed), its points recentred on their bounding box's centre.
class PolygonObject : public DisplayObject {
 public:
  explicit PolygonObject(const std::vector<double>& flat);
  const std::vector<double>& points() const { return pts_; }
  // Triangle indices into points (ear clipping), 3 per triangle.
  const std::vector<int>& triangles() const { return tris_; }
  double width() const override { return w_; }
  double height() const override { return h_; }
  void setWidth(double) override {}
  void setHeight(double) override {}
  Bounds localBounds() const override;
  bool containsLocal(double lx, double ly) const override;

 protected:
  std::vector<double> pts_;
  std::vector<int> tris_;
  double w_ = 0, h_ = 0;
};
// Ear-clipping triangulation of a simple polygon (flat x, y list): indices, 3 per triangle.
std::vector<int> triangulate(const std::vector<double>& flat);

// ---- builders ------------------------------------------------------------------------------
// A null parent means the stage. Each object is added on top of its parent's children.
GroupRef newGroup(const GroupRef& parent = nullptr);
std::shared_ptr<Container> newContainer(const GroupRef& parent, double w, double h);
std::shared_ptr<RectObject> newRect(const GroupRef& parent, double x, double y, double w, double h);
std::shared_ptr<RectObject> newRoundedRect(const GroupRef& parent, double x, double y, double w, double h,
                                           double cornerRadius);
std::shared_ptr<CircleObject> newCircle(const GroupRef& parent, double x, double y, double r);
// An image at its natural content size (an "@2x" file counts at half its pixel size).
// A missing or unreadable file gives a diagnostic and nullptr.
std::shared_ptr<ImageObject> newImage(const GroupRef& parent, const std::string& file, Dir dir = Dir::Resource,
                                      double x = 0, double y = 0);
// An image stretched to w by h.
std::shared_ptr<ImageObject> newImageRect(const GroupRef& parent, const std::string& file, Dir dir, double w,
                                          double h);
// A frame (1-based) of an image sheet, at natural size or stretched.
std::shared_ptr<ImageObject> newImage(const GroupRef& parent, const ImageSheetRef& sheet, int frame);
std::shared_ptr<ImageObject> newImageRect(const GroupRef& parent, const ImageSheetRef& sheet, int frame, double w,
                                          double h);
// An image sheet from options: {width, height, numFrames} for a grid of equal frames, or
// {frames = {{x, y, width, height}, ...}}, optional sheetContentWidth/Height. nullptr on failure.
ImageSheetRef newImageSheet(const std::string& file, Dir dir, const TableRef& options);
// A sprite: sequenceData is one sequence record or a list of them: {name, start, count} or
// {name, frames = {...}}, time, loopCount, loopDirection ("forward" / "bounce").
std::shared_ptr<SpriteObject> newSprite(const GroupRef& parent, const ImageSheetRef& sheet, const Value& sequenceData);
std::shared_ptr<TextObject> newText(const GroupRef& parent, const TextOptions& o);
std::shared_ptr<TextObject> newEmbossedText(const GroupRef& parent, const TextOptions& o);
// The options record form: {parent, text, x, y, width, height, font, fontSize, align}.
TextOptions textOptionsFrom(const TableRef& t);
std::shared_ptr<LineObject> newLine(const GroupRef& parent, double x1, double y1, double x2, double y2);
// Points relative to each other; the polygon is placed at x, y by its bounding box's centre.
std::shared_ptr<PolygonObject> newPolygon(const GroupRef& parent, double x, double y, const std::vector<double>& flat);

// ---- removal and extensions ------------------------------------------------------------------
// Removal: "finalize" listeners run ({name="finalize", target}), removal observers are told,
// the object is detached, its children are removed (deepest first) and it becomes invalid.
void defaultRemove(const ObjRef& obj);
using RemovalFn = std::function<void(const ObjRef&)>;
// Replaces what removeObject / removeSelf do for the whole app (the kit wraps defaultRemove).
// An empty function restores defaultRemove.
void setRemovalFunction(RemovalFn fn);
const RemovalFn& removalFunction();
void removeObject(const ObjRef& obj);

// Subsystems that hold state per object (physics) hear of every removal.
using RemovalObserver = std::function<void(DisplayObject&)>;
int addRemovalObserver(RemovalObserver fn);
void removeRemovalObserver(int id);

// Named properties served by another module (physics: "bodyType", "isSensor", ...).
// The getter answers true when it knows the key (and fills out); the setter likewise.
using PropertyGetter = std::function<bool(const DisplayObject&, std::string_view key, Value& out)>;
using PropertySetter = std::function<bool(DisplayObject&, std::string_view key, const Value& v)>;
int registerPropertyExtension(PropertyGetter get, PropertySetter set);
void unregisterPropertyExtension(int id);

// Clears the stage (every object removed), the focus table and the caches; for tests and
// a clean restart. Extensions and observers stay.
void resetDisplay();

// ---- touches -------------------------------------------------------------------------------
// The topmost object under a content point that would take a touch (visible, or invisible but
// hit-testable), respecting container clips; nullptr when none.
ObjRef hitTest(double x, double y);
// Every such object from the top down.
std::vector<ObjRef> hitTestAll(double x, double y);
// Touch focus per touch id: while set, later phases of that touch go straight to obj.
// A null obj releases it. With kAllTouches and an object, every touch, new ones included, goes
// to obj until setFocus(nullptr, kAllTouches) (which also releases every per-id focus).
inline constexpr int kAllTouches = -1;
void setFocus(const ObjRef& obj, int id = 1);
ObjRef focusOf(int id);
// Dispatches a touch event to one object's touch listeners only (event.target = obj).
Value dispatchTouchTo(const ObjRef& obj, const TableRef& event);
// Delivers a touch at content x, y through hit-testing and focus (what the front ends call).
void deliverTouch(const std::string& phase, double x, double y, int id, double timeMs);

}  // namespace engine
