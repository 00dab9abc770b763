// Display-object builders. Each follows one pattern: size, make, place, dress (visual
// parameters), body, automatic listeners, behaviours.
#include "mirn2/core/display/extended.h"

#include "mirn2/core/bind.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/physics/physics.h"
#include "mirn2/core/extensions/display.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/core/functions.h"
#include "mirn2/loadMIRN.h"

namespace mirn::display {

using engine::Args;
using engine::Dir;
using engine::Table;
using engine::Value;

namespace {

// Events an object hears on itself, and global ones it is registered for with listen().
const char* const kObjectEvents[] = {"touch", "tap", "collision", "sprite", "finalize"};
const char* const kGlobalEvents[] = {"accelerometer", "axis", "enterFrame", "mouse", "key"};

// Keys the builders interpret themselves. applyVisualParams stores them as plain fields, so a new
// builder key that shares its name with an engine property belongs here as well.
const std::set<std::string> kBuilderKeys = {"radius",   "size",     "w",        "h",        "diameter",
                                             "cornerRadius", "frameName", "baseDir", "scale", "sequence",
                                             "frameNum", "autoPlay", "fillEffect", "strokeEffect"};

// One table shared by all bodies and created on first use. It is returned by reference and read at
// the moment a body is planned, so a change through setDPP affects later bodies, not those already
// made.
TableRef& dpp() {
  static TableRef t = Table::make({{"bodyType", "dynamic"},
                                   {"bounce", 0.2},
                                   {"density", 1},
                                   {"friction", 0.3},
                                   {"useOutline", false},
                                   {"outlineCoarseness", 2},
                                   {"angularDamping", 0},
                                   {"linearDamping", 0},
                                   {"gravityScale", 1},
                                   {"isBodyActive", true},
                                   {"isBullet", false},
                                   {"isFixedRotation", false},
                                   {"isSensor", false},
                                   {"isSleepingAllowed", true}});
  return t;
}

// The caller's value when set (false counts as set), else the default.
Value param(const TableRef& p, const char* key) {
  // A null table falls through to the defaults. A key found in neither place, such as shape or
  // colliderName unless setDPP added it, gives nil, which planBody takes as not asked for.
  Value v = p ? p->get(key) : Value();
  return v.isNil() ? dpp()->get(key) : v;
}

TableRef orEmpty(TableRef t) { return t ? t : Table::make(); }

Dir baseDirOf(const TableRef& vp, bool& given) {
  Value bd = vp->get("baseDir");
  given = !bd.isNil();
  return given ? mirn::io::dirFromValue(bd, Dir::Resource) : Dir::Resource;
}

// Handlers are looked up on the object itself, so this has to run after applyVisualParams has
// copied them over: a `touch` entry in the visual parameters becomes a touch listener this way.
// The object is registered as the listener, not the handler value.
void registerListeners(const ObjRef& obj) {
  Value self(obj);
  for (const char* e : kObjectEvents)
    if (!obj->get(e).isNil()) obj->addEventListener(e, self);
  for (const char* e : kGlobalEvents)
    if (!obj->get(e).isNil()) mirn::listen(e, self);
}

// Each entry is a behaviour name or a {name, settings} pair, handed to the behaviours manager
// (or, without one, to the behaviours registry's add).
void attachBehaviors(const ObjRef& obj, const TableRef& list) {
  if (!list) return;
  Value behaviors = kit()->get("behaviors");
  Value manager = behaviors.get("manager");
  for (const Value& entry : list->listPart()) {
    Value name, settings;
    if (entry.isString()) {
      name = entry;
    } else if (entry.isTable() && entry.get(1).isString()) {
      name = entry.get(1);
      settings = entry.get(2);
    } else {
      // A malformed entry is reported and skipped; the remaining behaviours are still attached.
      engine::logLine(std::string("ERROR: behavior entry must be a name or a {name, settings} pair, got a ") +
                      entry.typeName());
      continue;
    }
    // The manager is preferred and the registry's add is the fallback. With neither loaded the
    // object is still built and a warning is logged for each entry.
    if (manager.get("attachBehavior").isFunction())
      manager.get("attachBehavior")(manager, obj, name, settings);
    else if (behaviors.get("add").isFunction())
      behaviors.get("add")(obj, name, settings);
    else
      engine::logLine("WARNING: no behaviors manager loaded; behavior '" + name.toString() + "' not attached");
  }
}

// Steps 3 to 6 of every builder.
void finish(const ObjRef& obj, const TableRef& vp, const TableRef& bodyParams, const TableRef& behaviors,
            const std::string& imageFile, Dir imageDir) {
  // The order matters. Visual parameters come first, because pillShape measures the object and
  // registerListeners looks for handlers on it. Behaviours come last, so they meet an object that
  // already has its body and listeners.
  applyVisualParams(obj, vp);
  addBody(obj, bodyParams, imageFile, imageDir);
  registerListeners(obj);
  attachBehaviors(obj, behaviors);
}

// A table with a `type` goes to the engine as a paint; anything else is tried as a colour and
// wrapped in a solid paint. Nil is silently ignored, and an unusable value is logged and leaves
// the object's present paint as it was.
void paintFrom(const ObjRef& obj, const Value& v, const Value& effect, bool isFill) {
  if (v.isNil()) return;
  engine::Paint p;
  bool ok = false;
  if (v.isTable() && v.table()->has("type")) {
    // A composite is drawn with its first paint by this engine, so its effect (averaging by
    // default) has nothing further to change.
    (void)effect;
    ok = engine::paintFromValue(v, p);
  } else {
    engine::Color c;
    if (engine::colorFromValue(v, c)) {
      p.type = engine::Paint::Type::Solid;
      p.color = c;
      ok = true;
    }
  }
  if (!ok) {
    engine::logLine(std::string("WARNING: MIRN Extended Display Object -- unusable ") + (isFill ? "fill" : "stroke"));
    return;
  }
  if (isFill)
    obj->setFill(p);
  else
    obj->setStroke(p);
}

std::string numText(const Value& v) { return v.toString(); }

// Filled by sheetFor, which hands out pointers into it. A std::map keeps its elements in place
// when others are added, so those pointers stay valid; a container that moves its elements would
// break them.
std::map<std::string, KnownSheet>& knownSheets() {
  static std::map<std::string, KnownSheet> m;
  return m;
}

}  // namespace

void applyVisualParams(const ObjRef& obj, const TableRef& vp) {
  if (!obj || !vp) return;
  // These defaults are written into vp itself so that the loop below applies them with the rest. A
  // given xScale or yScale wins over `scale`: {scale = 2, yScale = 1} ends as 2 by 1. A stroke
  // without a width gets width 1.
  if (vp->get("xScale").isNil()) vp->set("xScale", vp->get("scale"));
  if (vp->get("yScale").isNil()) vp->set("yScale", vp->get("scale"));
  if (!vp->get("stroke").isNil() && vp->get("strokeWidth").isNil()) vp->set("strokeWidth", 1);
  paintFrom(obj, vp->get("fill"), vp->get("fillEffect"), true);
  paintFrom(obj, vp->get("stroke"), vp->get("strokeEffect"), false);
  for (const auto& [k, v] : vp->pairs()) {
    // Both were handled by paintFrom above; setting them again here would bypass its conversion
    // and its warning.
    if (k.isString() && (k.asString() == "fill" || k.asString() == "stroke")) continue;
    // The builders' own keys are kept as plain fields: an engine property of the same name
    // (a circle's radius) must not undo the size the builder worked out.
    if (k.isString() && kBuilderKeys.count(k.asString()))
      obj->fields()->set(k, v);
    else
      obj->set(k, v);
  }
}

// Returns eight x, y pairs for a rectangle with its corners cut off, centred on the offset. For a
// 100 by 40 object the cut is 0.15 * 40 = 6, half the size is 50 by 20, and the points run from
// (-44, -20) and (44, -20) to (50, -14) and on round to (-50, -14).
std::vector<double> pillShape(const ObjRef& obj, const TableRef& pp) {
  TableRef p = orEmpty(pp);
  double W = obj->contentWidth(), H = obj->contentHeight();
  double S = std::min(W, H);
  double c = p->get("corner").isNumber() ? p->num("corner") : 0.15 * S;
  // Half the shorter side is the limit: beyond it, the cuts at the two ends of that side would
  // cross.
  c = std::min(c, S / 2);
  double a = W / 2 * p->num("xScale", 1), b = H / 2 * p->num("yScale", 1);
  double ox = p->num("offsetX"), oy = p->num("offsetY");
  return {ox - a + c, oy - b, ox + a - c, oy - b, ox + a, oy - b + c, ox + a, oy + b - c,
          ox + a - c, oy + b, ox - a + c, oy + b, ox - a, oy + b - c, ox - a, oy - b + c};
}

// Works out the settings without changing the object or creating a body; addBody carries the plan
// out. `fixture` is what the body is created with, `properties` are set once it exists, and
// `fields` are stored on the object as plain values.
BodyPlan planBody(const ObjRef& obj, const TableRef& bp, const std::string& imageFile, Dir imageDir) {
  BodyPlan plan;
  plan.fixture = Table::make();
  for (const char* k : {"bounce", "density", "friction", "shape", "radius", "filter"})
    plan.fixture->set(k, param(bp, k));

  // The calculator is looked for in the call's own parameters, then in the defaults, then in the
  // global collisionCalculator.
  Value calc = param(bp, "calculator");
  if (calc.isNil()) calc = globals()->get("collisionCalculator");
  Value name = param(bp, "colliderName");
  if (!name.isNil()) {
    if (calc.get("getCollisionFilter").isFunction()) {
      // Replaces a `filter` given in the parameters. The calculator is passed as its own first
      // argument, as its methods expect. For a name it does not know, the filter comes back
      // without category and mask bits.
      plan.fixture->set("filter", calc.get("getCollisionFilter")(calc, name));
      plan.colliderName = name;
    } else {
      engine::logLine("WARNING: MIRN Extended Display Object -- Collider name specified, but no collision calculator found!");
    }
  }

  Value useOutline = param(bp, "useOutline");
  // Tracing needs an image file, so the rectangle and circle builders, which pass an empty name,
  // go to the second branch. Once tracing is chosen, a ready-made imageOutline is not consulted,
  // even if no outline comes back.
  if (!imageFile.empty() && useOutline.isBool() && useOutline.asBool()) {
    TableRef outline = engine::physics::imageOutline(imageFile, imageDir, param(bp, "outlineCoarseness").asNumber(2));
    if (outline) plan.fixture->set("outline", outline);
  } else if (!param(bp, "imageOutline").isNil()) {
    plan.fixture->set("outline", param(bp, "imageOutline"));
  }

  // Runs after the fixture keys were copied, so the pill replaces a `shape` given alongside it. A
  // value that is not a table, such as true, asks for the default proportions. Without an object
  // there is nothing to measure and the step is skipped.
  Value pill = param(bp, "pillParams");
  if (!pill.isNil() && obj) {
    auto pts = pillShape(obj, pill.isTable() ? pill.table() : nullptr);
    auto shape = Table::make();
    for (double d : pts) shape->push(d);
    plan.fixture->set("shape", shape);
  }

  for (const char* k : {"bodyType", "angularDamping", "isBodyActive", "isBullet", "gravityScale", "isFixedRotation",
                        "isSensor", "isSleepingAllowed", "linearDamping"})
    plan.properties.emplace_back(k, param(bp, k));
  // Both values are already in the fixture; these copies let later code read them from the object
  // as plain fields.
  plan.fields.emplace_back("density", param(bp, "density"));
  plan.fields.emplace_back("radius", param(bp, "radius"));
  // There is no built-in default for this one, so a body gets a starting spin when the caller or
  // setDPP supplies it.
  Value av = param(bp, "angularVelocity");
  if (!av.isNil()) plan.properties.emplace_back("angularVelocity", av);
  return plan;
}

// A null bp means no body and returns false, while an empty table gives a body made entirely from
// the defaults. False also comes back when the engine refuses the body, in which case no
// properties or fields are set.
bool addBody(const ObjRef& obj, const TableRef& bp, const std::string& imageFile, Dir imageDir) {
  if (!bp || !obj) return false;
  BodyPlan plan = planBody(obj, bp, imageFile, imageDir);
  if (!plan.colliderName.isNil()) obj->set("colliderName", plan.colliderName);
  // No kind is asked for: the body starts as the platform's default kind and takes bodyType
  // as a property, like every other setting.
  if (!engine::physics::addBody(obj, "dynamic", plan.fixture)) return false;
  // These come after the body's creation because they describe the body. Nil entries, possible
  // when a default has been cleared, are skipped so that the engine's own setting stands.
  for (const auto& [k, v] : plan.properties)
    if (!v.isNil()) obj->set(k, v);
  for (const auto& [k, v] : plan.fields)
    if (!v.isNil()) obj->fields()->set(k, v);
  return true;
}

Value getDPP(const std::string& name) { return dpp()->get(name); }
void setDPP(const std::string& name, Value value) { dpp()->set(name, std::move(value)); }
void listDPP() {
  engine::logLine("dpp (Default Physical Params):");
  dpp()->each([](const Value& k, const Value& v) {
    std::string name = k.toString();
    // Pads names to 20 characters to line the values up; longer names are kept whole.
    if (name.size() < 20) name.append(20 - name.size(), ' ');
    engine::logLine(name + " == \t" + numText(v));
  });
  engine::logLine("\n");
}

// Loads a sheet once per image path and returns the cached entry afterwards. The layout comes from
// a module named like the image without its extension: "images/coins.png" needs a module
// "images/coins" with getSheet and, for frame names, getFrameIndex. Null means a step failed;
// failures are not cached, so the next call tries again.
const KnownSheet* sheetFor(const std::string& imgSrc, Dir dir) {
  auto& cache = knownSheets();
  auto it = cache.find(imgSrc);
  if (it != cache.end()) return &it->second;
  KnownSheet s;
  s.imagePath = imgSrc;
  s.modulePath = imgSrc;
  for (size_t p; (p = s.modulePath.find(".png")) != std::string::npos;) s.modulePath.erase(p, 4);
  bool ok = false;
  std::string err;
  s.module = engine::require(s.modulePath, &ok, &err);
  if (!ok) {
    engine::logLine("ERROR: no sheet description for '" + imgSrc + "': " + err);
    return nullptr;
  }
  // The module is passed as its own first argument, as for a method call.
  Value layout = s.module.get("getSheet")(s.module);
  if (!layout.isTable()) {
    engine::logLine("ERROR: the sheet description of '" + imgSrc + "' gives no layout");
    return nullptr;
  }
  s.sheet = engine::newImageSheet(imgSrc, dir, layout.table());
  if (!s.sheet) return nullptr;
  // The entry is stored after every step has succeeded, so whatever the cache holds has a usable
  // sheet.
  return &cache.emplace(imgSrc, std::move(s)).first->second;
}

int frameIndex(const KnownSheet& sheet, const std::string& frameName) {
  return sheet.module.get("getFrameIndex")(sheet.module, frameName).asInt(0);
}

ObjRef newRect(const GroupRef& group, double x, double y, TableRef vp, const TableRef& bp, const TableRef& bl) {
  vp = orEmpty(vp);
  // Later lines win: `radius` (doubled), then `size`, then `w` and `h` each for its own side.
  // {size = 60, h = 20} gives 60 by 20.
  double w = 40, h = 40;
  if (vp->get("radius").isNumber()) w = h = 2 * vp->num("radius");
  if (vp->get("size").isNumber()) w = h = vp->num("size");
  if (vp->get("w").isNumber()) w = vp->num("w");
  if (vp->get("h").isNumber()) h = vp->num("h");
  double corner = vp->num("cornerRadius", 0);
  ObjRef obj = corner > 0 ? ObjRef(engine::newRoundedRect(group, 0, 0, w, h, corner))
                          : ObjRef(engine::newRect(group, 0, 0, w, h));
  if (!obj) return nullptr;
  obj->setPosition(x, y);
  finish(obj, vp, bp, bl, {}, Dir::Resource);
  return obj;
}

ObjRef newCircle(const GroupRef& group, double x, double y, TableRef vp, const TableRef& bp, const TableRef& bl) {
  vp = orEmpty(vp);
  // The order differs from newRect: here `radius` overrides `size`, and `diameter` overrides both.
  // {size = 60, radius = 10} draws a circle of radius 10.
  double r = 20;
  if (vp->get("size").isNumber()) r = vp->num("size") / 2;
  if (vp->get("radius").isNumber()) r = vp->num("radius");
  if (vp->get("diameter").isNumber()) r = vp->num("diameter") / 2;
  ObjRef obj = engine::newCircle(group, x, y, r);
  if (!obj) return nullptr;
  // Gives the body the drawn circle's radius unless the caller chose another. It is written into
  // bp because planBody reads it from there, ahead of the defaults.
  if (bp && bp->get("radius").isNil()) bp->set("radius", r);
  finish(obj, vp, bp, bl, {}, Dir::Resource);
  return obj;
}

// The size parameters do not resize the picture here; they end up as plain fields or object
// properties. The file and its directory are passed on so that planBody can trace an outline.
ObjRef newImage(const GroupRef& group, double x, double y, const std::string& imgSrc, TableRef vp, const TableRef& bp,
                const TableRef& bl) {
  vp = orEmpty(vp);
  bool given = false;
  Dir dir = baseDirOf(vp, given);
  ObjRef obj = engine::newImage(group, imgSrc, dir, x, y);
  if (!obj) return nullptr;
  obj->setPosition(x, y);
  finish(obj, vp, bp, bl, imgSrc, dir);
  return obj;
}

ObjRef newImageRect(const GroupRef& group, double x, double y, const std::string& imgSrc, TableRef vp,
                    const TableRef& bp, const TableRef& bl) {
  vp = orEmpty(vp);
  double w = 40, h = 40;
  if (vp->get("radius").isNumber()) w = h = 2 * vp->num("radius");
  if (vp->get("size").isNumber()) w = h = vp->num("size");
  if (vp->get("w").isNumber()) w = vp->num("w");
  if (vp->get("h").isNumber()) h = vp->num("h");
  bool given = false;
  Dir dir = baseDirOf(vp, given);
  ObjRef obj;
  // With a frame name, imgSrc is treated as a sheet and one frame is drawn; without one, the whole
  // image is. Sizes follow the same precedence as in newRect.
  if (!vp->get("frameName").isNil()) {
    const KnownSheet* s = sheetFor(imgSrc);
    if (!s) return nullptr;
    int frame = frameIndex(*s, vp->get("frameName").toString());
    obj = engine::newImageRect(group, s->sheet, frame, w, h);
  } else {
    obj = engine::newImageRect(group, imgSrc, dir, w, h);
  }
  if (!obj) return nullptr;
  obj->setPosition(x, y);
  finish(obj, vp, bp, bl, imgSrc, dir);
  return obj;
}

ObjRef newSprite(const GroupRef& group, double x, double y, const std::string& imgSrc, const Value& sequenceData,
                 TableRef vp, const TableRef& bp, const TableRef& bl) {
  vp = orEmpty(vp);
  // Left nil when no size is asked for, so each axis can keep the sprite's own measure.
  Value tw, th;
  if (vp->get("size").isNumber()) tw = th = vp->get("size");
  if (vp->get("w").isNumber()) tw = vp->get("w");
  if (vp->get("h").isNumber()) th = vp->get("h");
  const KnownSheet* s = sheetFor(imgSrc);
  if (!s) return nullptr;
  auto sprite = engine::newSprite(group, s->sheet, sequenceData);
  if (!sprite) return nullptr;
  // A sprite reaches its requested size through scaling. With a frame 64 wide, size 32 and scale
  // 2, the correction is 32 / 64 = 0.5 and the final xScale is 1. `scale` takes precedence over
  // xScale and yScale here, unlike in applyVisualParams.
  Value askX = vp->get("scale").isNil() ? vp->get("xScale") : vp->get("scale");
  Value askY = vp->get("scale").isNil() ? vp->get("yScale") : vp->get("scale");
  double sw = sprite->width(), sh = sprite->height();
  double corrX = (tw.isNil() ? sw : tw.asNumber()) / sw;
  double corrY = (th.isNil() ? sh : th.asNumber()) / sh;
  // Must be stored before finish: applyVisualParams fills in just the missing scales, so the
  // corrected values survive and `scale` itself is kept as a plain field.
  vp->set("xScale", askX.isNumber() ? askX.asNumber() * corrX : corrX);
  vp->set("yScale", askY.isNumber() ? askY.asNumber() * corrY : corrY);
  sprite->setPosition(x, y);
  finish(sprite, vp, bp, bl, imgSrc, Dir::Resource);
  // An explicit false counts as set and leaves the sprite stopped.
  if (vp->get("autoPlay").isNil()) vp->set("autoPlay", true);
  // The sequence is selected before the frame, and playback starts last. When both are given,
  // frameName is applied after frameNum and so decides.
  if (!vp->get("sequence").isNil()) sprite->setSequence(vp->get("sequence").toString());
  if (vp->get("frameNum").isNumber()) sprite->setFrame(vp->get("frameNum").asInt());
  if (!vp->get("frameName").isNil()) sprite->setFrame(frameIndex(*s, vp->get("frameName").toString()));
  if (vp->get("autoPlay").truthy()) sprite->play();
  return sprite;
}

// ---- Value interface -------------------------------------------------------------------------

TableRef moduleTable() {
  // Built on the first call and shared afterwards, so callers that add to the table change it for
  // everyone.
  static TableRef t = [] {
    auto m = Table::make();
    bind::add(m, {
        {"newRect", bind::fn(newRect)},
        {"newCircle", bind::fn(newCircle)},
        {"newImage", bind::fn(newImage)},
        {"newImageRect", bind::fn(newImageRect)},
        {"newSprite", bind::fn(newSprite)},
        // By name the shape file must be a text, and nothing is answered.
        {"addBody", bind::fn([](const ObjRef& o, const TableRef& params, const Value& file) {
           // Anything but a text becomes an empty file name, which makes planBody skip tracing an
           // outline from the image.
           addBody(o, params, file.isString() ? file.asString() : std::string());
         })},
        {"getDPP", bind::fn(getDPP)},
        {"setDPP", bind::fn(setDPP)},
        {"listDPP", bind::fn(listDPP)},
    });
    return m;
  }();
  return t;
}

static const bool reg = engine::registerModule("mirn2/core/display/extended", [] { return Value(moduleTable()); });

}  // namespace mirn::display
