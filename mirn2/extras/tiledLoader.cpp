// The tile-map loader: records and tile images from a level's table, drawing, bodies and
// visual properties from custom properties, and the two stitch functions.
#include "mirn2/extras/tiledLoader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include "engine/platform/datamodule.h"
#include "engine/platform/files.h"
#include "engine/display/image.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/core/loop.h"
#include "engine/physics/physics.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/cc.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/layers.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/math2d.h"
#include "mirn2/extras/misc.h"
#include "mirn2/loadMIRN.h"

namespace mirn::tiled {

using engine::Args;
using engine::Table;

namespace {

// Reads a level table into flat object records and a tile list keyed by global tile id, then turns
// the records into display objects with optional bodies, labels and animation. load() fills the
// lists, drawObj() builds one object from a record, and getProperty() is the common lookup in
// which an object's own value beats its tile's. Polygon records are flattened and moved to their
// centre on first use, whichever function gets there first. The level and asset paths are shared
// by all loaders, so setting them for one level affects later loads too. Script code reaches a
// loader through a table that keeps it alive, while the loader refers back to that table only
// weakly.
struct Settings {
  std::string levelsPath = "levels";
  std::string assetsRoot = "levels";
};
Settings& S() {
  static Settings s;
  return s;
}

void say(const std::string& s) { engine::logLine("tiled: " + s); }

// Set: present and not the boolean false.
bool isSet(const Value& v) { return !v.isNil() && !(v.isBool() && !v.asBool()); }

// A vertex list as x1, y1, x2, y2, ...: a list of {x, y} records is flattened; a list that is
// flat already is kept. Returns whether it was flattened now.
bool flattenPolygon(const TableRef& rec) {
  TableRef poly = rec->sub("polygon");
  if (!poly) return false;
  // A first entry that is not a table means the list is flat already, or at least not made of
  // points. This false result is what stops centrePolygon() from moving a record a second time.
  if (poly->length() == 0 || !poly->get(1).isTable()) return false;
  auto flat = Table::make();
  poly->each([&](const Value& k, const Value& v) {
    if (!k.isNumber() || !v.isTable()) return;
    flat->push(Value(v.table()->num("x")));
    flat->push(Value(v.table()->num("y")));
  });
  rec->set("polygon", Value(flat));
  return true;
}

// Returns an empty vector for a missing list, which boxCentre() then answers with 0, 0.
std::vector<double> numbers(const TableRef& flat) {
  std::vector<double> out;
  if (!flat) return out;
  for (auto& v : flat->listPart()) out.push_back(v.asNumber());
  return out;
}

// The centre of a flat point list's bounding box (misc's offset_xy; none for no point).
void boxCentre(const std::vector<double>& p, double& cx, double& cy) {
  cx = cy = 0;
  if (p.size() >= 2) std::tie(cx, cy) = misc::offset_xy(p);
}

// Flattens a polygon record and moves its position to its bounding box's centre, once.
void centrePolygon(const TableRef& rec) {
  // The flattening doubles as the "already done" mark, so drawing and addBody() can both call
  // this. Points (0,0), (10,0), (10,20) at position 100, 200 have their centre at 5, 10, so the
  // record moves to 105, 210; the points keep their values.
  if (!flattenPolygon(rec)) return;
  double cx, cy;
  boxCentre(numbers(rec->sub("polygon")), cx, cy);
  rec->set("x", Value(rec->num("x") + cx));
  rec->set("y", Value(rec->num("y") + cy));
}

std::string replaceChars(std::string s, const std::string& which, char with) {
  for (char& c : s)
    if (which.find(c) != std::string::npos) c = with;
  return s;
}
std::string removeAll(std::string s, const std::string& what) {
  // The search starts over after each cut, so matches formed by joining the remains go too:
  // cutting "ab" from "aabb" leaves "ab" and then nothing. The text to cut must not be empty, as
  // the loop would then never end.
  for (size_t p; (p = s.find(what)) != std::string::npos;) s.erase(p, what.size());
  return s;
}

}  // namespace

// ---- module-wide settings ------------------------------------------------------------------

void setLevelsPath(const std::string& path) {
  // A refused path leaves both settings as they were, so they always belong to the same folder.
  if (!engine::nameStaysInside(path)) {
    say("refused the levels path '" + path + "': it leaves the resource folder");
    return;
  }
  // Level data is addressed with dots and images with slashes. "maps/world1" is therefore kept as
  // "maps.world1" for load() and unchanged for resolveImagePath().
  S().levelsPath = replaceChars(path, "/", '.');
  S().assetsRoot = path;
}
const std::string& levelsPath() { return S().levelsPath; }
const std::string& assetsRoot() { return S().assetsRoot; }

bool decodeGid(const Value& id, double& gid, bool& fx, bool& fy, bool& fxy) {
  fx = fy = fxy = false;
  if (!id.isNumber()) return false;
  double d = id.asNumber();
  // The test is written so that NaN fails it too. It has to come before the cast, because
  // converting a double outside the range of uint32_t is undefined behaviour.
  if (!(d >= 0 && d < 4294967296.0) || std::floor(d) != d) return false;
  auto u = static_cast<uint32_t>(d);
  // The three top bits carry the flips and the rest is the id. 2147483653 is 0x80000005, so it
  // gives id 5 with fx set. On failure the flags are false and gid keeps the caller's value.
  fx = u & 0x80000000u;
  fy = u & 0x40000000u;
  fxy = u & 0x20000000u;
  u &= ~(0x80000000u | 0x40000000u | 0x20000000u);
  gid = u;
  return true;
}

std::string resolveImagePath(const std::string& path) {
  std::string out;
  // A path with ".." is taken as relative to the resource folder: "../images/tree.png" becomes
  // "images/tree.png". Other paths go below the assets root, so "tree.png" becomes
  // "levels/tree.png" by default.
  if (path.find("..") != std::string::npos) {
    out = removeAll(path, "..");
    size_t i = 0;
    while (i < out.size() && out[i] == '/') ++i;
    out.erase(0, i);
  } else {
    out = S().assetsRoot + "/" + path;
  }
  // The finished path is checked whichever branch built it; an empty result tells load() not to
  // use the image.
  return engine::nameStaysInside(out) ? out : "";
}

// ---- loader --------------------------------------------------------------------------------

Loader::Loader(const TableRef& params)
    : map_(Table::make()), records_(Table::make()), logic_(Table::make()), images_(Table::make()) {
  // A given calculator table is shared and not copied. Without one, a single collider named
  // "default" that collides with itself is set up, matching the name addBody() uses when a record
  // has no colliderName.
  TableRef given = params ? params->sub("cc") : nullptr;
  if (given) {
    cc_ = given;
  } else {
    cc::Calculator c;
    c.addName("default");
    c.configureCollision("default", "default");
    cc_ = c.table();
  }
}

// A loader has to be owned by a shared_ptr, because table() calls shared_from_this(), which throws
// for an object created any other way.
LoaderRef newLoader(const TableRef& params) { return std::make_shared<Loader>(params); }

bool Loader::load(const std::string& name) {
  std::string path = S().levelsPath + "." + name;
  std::string err;
  Value level = engine::requireData(path, &err);
  // A level that cannot be read leaves the loader as it was. After a good read map_ is replaced,
  // but records and logic objects are appended, so a second load() adds to the first.
  if (!level.isTable()) {
    say("cannot load the level '" + path + "'");
    return false;
  }
  // Works on a copy, so the table that requireData() handed out is not changed through this
  // loader.
  map_ = tbl::deepCopy(level.table());
  if (auto layers = map_->sub("layers")) {
    int index = 0;
    for (const Value& lv : layers->listPart()) {
      ++index;
      TableRef layer = lv.table();
      if (!layer) continue;
      std::string type = layer->str("type"), lname = layer->str("name");
      TableRef objects = layer->sub("objects");
      if (type == "tilelayer") continue;
      // The name is tested before the layer type. Objects of a "logic" layer therefore go to their
      // own list and never become records to draw.
      if (lname == "logic") {
        if (objects)
          for (const Value& o : objects->listPart())
            if (o.isTable()) logic_->push(Value(tbl::deepCopy(o.table())));
        tbl::print_r(objects ? objects->get(index) : Value());
        tbl::print_r(logic_->get(static_cast<int>(logic_->length())));
        continue;
      }
      if (lname == "ignore" || type != "objectgroup" || !objects) continue;
      for (const Value& o : objects->listPart()) {
        if (!o.isTable()) continue;
        TableRef rec = tbl::deepCopy(o.table());
        auto flip = Table::make();
        Value raw = rec->get("gid");
        double gid = 0;
        bool fx, fy, fxy;
        // The record keeps the bare id, since images_ is keyed without flip bits and a flipped
        // tile would otherwise not be found. The flips move into a table of their own for
        // drawObj().
        if (decodeGid(raw, gid, fx, fy, fxy)) {
          rec->set("gid", Value(gid));
          if (fx) flip->set("x", Value(true));
          if (fy) flip->set("y", Value(true));
          if (fxy) flip->set("xy", Value(true));
        } else {
          // Having no gid at all is normal for plain shapes and stays silent; only a value that
          // cannot be decoded is reported.
          if (!raw.isNil()) say("object gid " + raw.toString() + " is not a tile id; drawn without a tile");
          rec->set("gid", Value());
        }
        rec->set("flip", Value(flip));
        // The layer's name is kept because drawObj() looks for a display group of that name.
        rec->set("layer", Value(lname));
        records_->push(Value(rec));
      }
    }
  }
  if (auto sets = map_->sub("tilesets")) {
    for (const Value& sv : sets->listPart()) {
      TableRef set = sv.table();
      if (!set) continue;
      double first = set->num("firstgid", 1);
      TableRef tiles = set->sub("tiles");
      if (!tiles) {
        say("a tile set without a tile list is skipped");
        continue;
      }
      for (const Value& tv : tiles->listPart()) {
        TableRef tile = tv.table();
        if (!tile) continue;
        TableRef rec = tbl::shallowCopy(tile);
        // The id counts within one tile set only, so it is dropped from the copy; the key in
        // images_ takes its place.
        rec->set("id", Value());
        // Each tile set's ids start at its firstgid. With a firstgid of 11, tile 3 gets the global
        // id 14.
        double gid = first + tile->num("id");
        if (TableRef anim = tile->sub("animation")) {
          auto frames = Table::make();
          for (const Value& fv : anim->listPart()) {
            TableRef f = fv.table();
            if (!f) continue;
            TableRef nf = tbl::shallowCopy(f);
            // Frame ids are moved to global ids in the same way, so startAnimation() can look
            // frames up in images_ directly.
            nf->set("tileid", Value(f->num("tileid") + first));
            frames->push(Value(nf));
          }
          rec->set("animation", Value(frames));
        }
        Value image = tile->get("image");
        if (image.isString()) {
          std::string resolved = resolveImagePath(image.asString());
          if (resolved.empty()) say("tile image '" + image.asString() + "' leaves the resource folder; not used");
          // A tile whose image is refused still gets an entry, so its properties and collision
          // shapes can be used; drawObj() then falls back to a rectangle.
          rec->set("image", resolved.empty() ? Value() : Value(resolved));
        } else {
          say("tile " + engine::numberToText(gid) + " has no image");
        }
        images_->set(Value(gid), Value(rec));
      }
    }
  }
  // This pass must follow the tile sets, since it needs the complete tile list. Records without a
  // gid are passed over, and an id without a tile is reported but keeps its record.
  for (const Value& rv : records_->listPart()) {
    TableRef rec = rv.table();
    Value gid = rec->get("gid");
    if (gid.isNil()) continue;
    TableRef tile = images_->get(gid).table();
    if (!tile) {
      say("no tile has the id " + gid.toString());
      continue;
    }
    rec->set("image", tile->get("image"));
  }
  return true;
}

TableRef Loader::getImage(const Value& gid) const { return images_->get(gid).table(); }
Value Loader::getImagePath(const Value& gid) const {
  TableRef t = getImage(gid);
  return t ? t->get("image") : Value();
}

// The callback gets the record itself and its place counted from 1. Changes it makes to a record
// are seen by a later draw().
void Loader::forEach(const Value& func) const {
  int i = 0;
  for (const Value& r : records_->listPart()) func(r, ++i);
}
// Gives a deep copy, so callers can change it freely, whereas forEachLogic() passes the stored
// objects.
TableRef Loader::getLogic() const { return tbl::deepCopy(logic_); }
void Loader::forEachLogic(const Value& func) const {
  int i = 0;
  for (const Value& r : logic_->listPart()) func(r, ++i);
}
Value Loader::getRenderOrder() const { return map_->get("renderorder"); }
double Loader::getTileWidth() const { return map_->num("tilewidth"); }
double Loader::getTileHeight() const { return map_->num("tileheight"); }
// The map's size counts tiles, so it is multiplied by the tile size: 20 tiles of width 32 give
// 640.
double Loader::getWidth() const { return map_->num("width") * map_->num("tilewidth"); }
double Loader::getHeight() const { return map_->num("height") * map_->num("tileheight"); }

// The list is new but its records are the loader's own, so a change to one of them affects
// drawing.
TableRef Loader::getRecordsByType(const std::string& type) const {
  auto out = Table::make();
  for (const Value& r : records_->listPart())
    if (r.table() && r.table()->get("type") == Value(type)) out->push(r);
  return out;
}

Value Loader::getProperty(const TableRef& rec, const std::string& name) const {
  if (!rec) return Value();
  if (TableRef own = rec->sub("properties")) {
    Value v = own->get(name);
    // Only nil falls through to the tile. A false on the object therefore hides the tile's value,
    // so hasBody = false on one object keeps it without a body although its tile asks for one.
    if (!v.isNil()) return v;
  }
  TableRef tile = images_->get(rec->get("gid")).table();
  TableRef props = tile ? tile->sub("properties") : nullptr;
  return props ? props->get(name) : Value();
}

TableRef Loader::getProperties(const TableRef& rec) const {
  auto out = Table::make();
  if (!rec) return out;
  auto addNames = [&](const TableRef& props) {
    if (!props) return;
    props->each([&](const Value& k, const Value&) {
      // Values come from getProperty(), so the object's own value wins whichever list supplied the
      // name. The nil test only avoids looking up a name twice.
      if (out->get(k).isNil()) out->set(k, getProperty(rec, k.toString()));
    });
  };
  addNames(rec->sub("properties"));
  TableRef tile = images_->get(rec->get("gid")).table();
  addNames(tile ? tile->sub("properties") : nullptr);
  return out;
}

TableRef Loader::getBehaviors(const TableRef& rec) const {
  auto out = Table::make();
  getProperties(rec)->each([&](const Value& k, const Value& v) {
    if (k.isString() && k.asString().find("b_") != std::string::npos) out->set(k, v);
  });
  return out;
}

ObjRef Loader::drawObj(const GroupRef& layersIn, const TableRef& rec, const TableRef& paramsIn) {
  if (!rec) return nullptr;
  TableRef params = paramsIn ? paramsIn : Table::make();
  GroupRef layers = layersIn ? layersIn : engine::stage();
  GroupRef group = layers;
  if (rec->get("layer").isString())
    if (GroupRef g = display::layer(layers, rec->str("layer"))) group = g;
  double ox = params->num("ox"), oy = params->num("oy");
  ObjRef obj;
  bool built = false;
  TableRef builders = params->sub("builders");
  Value builder = builders ? builders->get(rec->get("type")) : Value();
  Value gid = rec->get("gid");
  TableRef tile = gid.isNil() ? nullptr : getImage(gid);
  // A builder for the record's type comes before the tile and the shape. When it returns no
  // object, nothing is drawn: the rectangle below is only for records without a builder.
  if (builder.isFunction()) {
    Value r = builder(Value(table()), Value(group), rec->num("x") + ox, rec->num("y") + oy, Value(rec), Value(params));
    obj = r.obj();
    built = true;
    if (!obj) say("the builder of type '" + rec->str("type") + "' made no display object");
  } else if (!gid.isNil() && tile && tile->get("image").isString()) {
    auto im = engine::newImageRect(group, tile->str("image"), engine::Dir::Resource, rec->num("width"),
                                   rec->num("height"));
    if (im) {
      obj = im;
      if (TableRef anim = tile->sub("animation"); anim && anim->length() > 0) startAnimation(obj, tile);
    }
  } else if (rec->get("shape") == Value("polygon") && rec->sub("polygon")) {
    // Must run before the position is read, because it moves x and y from the polygon's origin to
    // the centre of its bounding box, about which the polygon is drawn.
    centrePolygon(rec);
    obj = engine::newPolygon(group, rec->num("x") + ox, rec->num("y") + oy, numbers(rec->sub("polygon")));
  }
  if (!obj && !built) {
    if (!gid.isNil()) say("tile " + gid.toString() + " has no usable image; drawn as a rectangle");
    obj = engine::newRect(group, 0, 0, rec->num("width"), rec->num("height"));
  }
  if (!obj) return nullptr;
  // Polygons were placed when they were created and builders place their own objects. For the
  // others x and y mean the bottom left corner: a 32 by 64 image at 100, 200 covers 100 to 132
  // across and 136 to 200 down. The anchor is set first, so the rotation turns about that corner.
  if (!built && obj->kind() != engine::Kind::Polygon) {
    obj->setAnchorX(0);
    obj->setAnchorY(1);
    obj->setPosition(rec->num("x") + ox, rec->num("y") + oy);
    obj->setRotation(rec->num("rotation"));
    obj->set(Value("rec"), Value(rec));
  }
  if (TableRef flip = rec->sub("flip")) {
    if (flip->flag("x")) obj->setXScale(-obj->xScale());
    if (flip->flag("y")) obj->setYScale(-obj->yScale());
  }
  if (!built) {
    // Comes before the label and the body: label() puts its text at the object's x and y, and
    // addBody() measures its shapes from the object's centre. Objects from a builder skip this
    // whole block and keep their own anchor, body and look.
    centerAnchor(obj);
    // The record number has precedence over the tile id when both are asked for, since one label
    // holds one text.
    if (isSet(params->get("showNumber")) && isSet(params->get("num"))) {
      label(obj, params);
    } else if (isSet(params->get("showGID")) && !gid.isNil()) {
      params->set("num", gid);
      label(obj, params);
    }
    if (isSet(getProperty(rec, "hasBody"))) addBody(obj, rec, Table::make());
    amendVisualParams(obj, rec);
  }
  Value behaviors = params->get("behaviors");
  Value add = behaviors.get("add");
  if (add.isFunction()) {
    getBehaviors(rec)->each([&](const Value& k, const Value& v) {
      TableRef parts = str::split(k.toString(), "_");
      std::string name = k.toString();
      // Dropping the third part lets one object carry a behavior several times under different
      // property names: "b_spin_1" and "b_spin_2" both arrive as "b_spin". A name with two parts
      // is passed on unchanged.
      if (parts->length() > 2) name = parts->get(1).toString() + "_" + parts->get(2).toString();
      add(Value(obj), Value(name), v);
    });
  }
  return obj;
}

void Loader::draw(const GroupRef& layers, const TableRef& paramsIn) {
  TableRef params = paramsIn ? paramsIn : Table::make();
  int i = 0;
  auto list = records_->listPart();  // builders may add records
  for (const Value& r : list) {
    ++i;
    // Numbers count through the whole list from 1, so a label shows the same number that forEach()
    // passes for that record. The value is written into the parameter table, where label() reads
    // it.
    if (isSet(params->get("showNumber"))) params->set("num", Value(i));
    drawObj(layers, r.table(), params);
  }
}

void Loader::label(const ObjRef& obj, const TableRef& params) {
  GroupRef group = obj->parent();
  engine::TextOptions o;
  o.text = params->get("num").toString();
  o.font = engine::kSystemFont;
  o.fontSize = params->num("numberFontSize", 10);
  auto text = engine::newText(group, o);
  engine::Color c{0, 0, 0, 1};
  if (Value fill = params->get("numberFill"); !fill.isNil()) engine::colorFromValue(fill, c);
  text->setFillColor(c);
  text->setPosition(obj->x(), obj->y());
  double ow = obj->contentWidth(), oh = obj->contentHeight();
  // The text is only ever made smaller. A 60 by 12 text on a 30 by 30 object has the ratios 2 and
  // 0.4, so it is scaled by 1/2. An object of zero width or height gives ratio 0 for that side,
  // which avoids a division by zero.
  double rw = ow > 0 ? text->contentWidth() / ow : 0, rh = oh > 0 ? text->contentHeight() / oh : 0;
  double r = std::max(rw, rh);
  if (r > 1) text->scale(1 / r, 1 / r);
  // The label follows its object each frame; once the object is gone it stays where it was.
  std::weak_ptr<engine::DisplayObject> target = obj;
  // The text stores the frame function in its own field, so a strong reference to itself would be
  // a cycle that never frees it. The weak one to the object keeps a label from prolonging its
  // object's life.
  std::weak_ptr<engine::DisplayObject> self = text;
  text->set(Value("enterFrame"), Value(engine::fn([target, self] {
              auto t = target.lock();
              auto s = self.lock();
              if (!s || !t || !t->isValid()) return;
              s->setPosition(t->x(), t->y());
            })));
  listen("enterFrame", Value(ObjRef(text)));
  // The text was registered for the frame event through listen(), so it has to be taken off again
  // when it goes.
  text->addEventListener("finalize", Value(engine::fn([self] {
                           if (auto s = self.lock()) ignoreList({"enterFrame"}, Value(s));
                         })));
}

void Loader::startAnimation(const ObjRef& obj, const TableRef& tile) {
  TableRef frames = tile->sub("animation");
  tbl::print_r(Value(frames));
  // Taking the table and not the loader lets the animation go on after the loader is gone.
  auto images = images_;
  std::weak_ptr<engine::DisplayObject> target = obj;
  // A frame of 0 ms or less (or no number at all) lasts one loop frame, so the chain cannot spin.
  auto durationOf = [frames](int i) {
    TableRef f = frames->get(i).table();
    // At 60 frames a second the minimum is about 16.7 ms, so a frame of 5 ms is stretched to that
    // and one of 100 ms is kept.
    double d = f ? f->num("duration") : 0;
    double minimum = 1000.0 / std::max(1, engine::loopConfig().fps);
    return std::isfinite(d) && d > minimum ? d : minimum;
  };
  auto step = std::make_shared<std::function<void(int)>>();
  // The function refers to itself weakly, as a strong reference stored inside it would never be
  // released. The strong one taken at each step goes into the pending timer and keeps the chain
  // alive in between.
  std::weak_ptr<std::function<void(int)>> weakStep = step;
  *step = [target, frames, images, durationOf, weakStep](int current) {
    auto self = weakStep.lock();
    engine::performWithDelay(durationOf(current), [target, frames, images, current, self] {
      auto o = target.lock();
      // This ends the chain: without a new timer, the last reference to the step function goes
      // with this callback.
      if (!o || !o->isValid()) return;
      int n = static_cast<int>(frames->length());
      // Wraps to the first frame after the last, so three frames run 1, 2, 3, 1. The length is
      // read at every step.
      int next = current >= n ? 1 : current + 1;
      TableRef f = frames->get(next).table();
      TableRef t = f ? images->get(f->get("tileid")).table() : nullptr;
      // A frame without a tile, or with an image that will not load, leaves the present picture
      // for that frame's time, and the chain goes on.
      if (t && t->get("image").isString()) {
        if (auto tex = engine::loadTexture(t->str("image"), engine::Dir::Resource))
          if (auto im = std::dynamic_pointer_cast<engine::ImageObject>(o))
            im->setSource(tex, engine::SheetFrame{0, 0, tex->pixelW, tex->pixelH});
      }
      (*self)(next);
    });
  };
  // The chain holds itself through each pending timer; it ends when the object goes.
  auto holder = step;
  (*holder)(1);
}

bool Loader::addBody(const ObjRef& obj, const TableRef& rec, const TableRef& paramsIn) {
  if (!obj || !rec) return false;
  TableRef params = paramsIn ? paramsIn : Table::make();
  Value bt = getProperty(rec, "bodyType"), cn = getProperty(rec, "colliderName");
  // "static" and "default" stand in when the property is missing or false.
  std::string bodyType = isSet(bt) ? bt.toString() : "static";
  std::string collider = isSet(cn) ? cn.toString() : "default";
  auto physical = [&](const TableRef& e) {
    // Shared by all kinds of shape, so every element it is applied to gets the same material,
    // sensor flag and collision filter, with the object's values before the tile's.
    Value b = getProperty(rec, "bounce"), d = getProperty(rec, "density"), f = getProperty(rec, "friction");
    e->set("bounce", Value(isSet(b) ? b.asNumber(0.2) : 0.2));
    e->set("density", Value(isSet(d) ? d.asNumber(1) : 1.0));
    e->set("friction", Value(isSet(f) ? f.asNumber(0) : 0.0));
    Value s = getProperty(rec, "isSensor");
    // Tested against nil only, so an explicit false is written too and replaces an isSensor from
    // the caller's parameters.
    if (!s.isNil()) e->set("isSensor", Value(s.truthy()));
    e->set("filter", Value(cc::Calculator(cc_).getCollisionFilter(collider)));
  };
  auto elements = Table::make();
  TableRef tile = getImage(rec->get("gid"));
  TableRef group = tile ? tile->sub("objectGroup") : nullptr;
  TableRef shapes = group ? group->sub("objects") : nullptr;
  double hw = obj->contentWidth() / 2, hh = obj->contentHeight() / 2;
  Value radius = getProperty(rec, "radius");
  // The tile's own collision shapes come first, then a radius, then the record's polygon, and last
  // a plain element. Only one of these sources is used for a body.
  if (shapes) {
    for (const Value& sv : shapes->listPart()) {
      TableRef s = sv.table();
      if (!s) continue;
      // Each element starts from its own copy of the parameters, as shape and filter are then
      // written into it.
      TableRef e = tbl::shallowCopy(params);
      std::string kind = s->str("shape");
      double sx = s->num("x"), sy = s->num("y");
      if (kind == "rectangle") {
        // Shapes are measured from the tile's top left corner but bodies from the object's centre.
        // On a 32 by 32 object, a 16 by 16 box at 4, 8 starts at -12, -8 and ends at 4, 8.
        double x0 = sx - hw, y0 = sy - hh, w = s->num("width"), h = s->num("height");
        e->set("shape", Value(Table::list({x0, y0, x0 + w, y0, x0 + w, y0 + h, x0, y0 + h})));
        physical(e);
      } else if (kind == "polygon") {
        auto pts = Table::make();
        if (TableRef poly = s->sub("polygon"))
          for (const Value& pv : poly->listPart()) {
            TableRef p = pv.table();
            if (!p) continue;
            // Each vertex is relative to the shape's own x and y, so both that offset and the
            // shift to the object's centre are applied.
            pts->push(Value(p->num("x") + sx - hw));
            pts->push(Value(p->num("y") + sy - hh));
          }
        e->set("shape", Value(pts));
        physical(e);
      } else {
        engine::logLine("UNKNOWN SHAPE? \t" + kind);
      }
      elements->push(Value(e));
    }
  } else if (isSet(radius)) {
    TableRef e = tbl::shallowCopy(params);
    e->set("radius", Value(radius.asNumber()));
    physical(e);
    elements->push(Value(e));
  } else if (rec->get("shape") == Value("polygon") && rec->sub("polygon")) {
    // Polygons are drawn about their bounding box's centre: the body's points are the flat
    // vertex list made relative to that centre.
    centrePolygon(rec);
    std::vector<double> p = numbers(rec->sub("polygon"));
    double cx, cy;
    boxCentre(p, cx, cy);
    auto pts = Table::make();
    // The list is read in pairs and a leftover single number is ignored. Points (0,0), (10,0),
    // (10,20) with the centre 5, 10 become (-5,-10), (5,-10), (5,10).
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
      pts->push(Value(p[i] - cx));
      pts->push(Value(p[i + 1] - cy));
    }
    TableRef e = tbl::shallowCopy(params);
    e->set("shape", Value(pts));
    physical(e);
    elements->push(Value(e));
  } else {
    // Carries only the material and the filter, plus whatever shape the caller's parameters may
    // hold.
    TableRef e = tbl::shallowCopy(params);
    physical(e);
    elements->push(Value(e));
  }
  // The body is made before the motion properties and the velocity below are applied, as those act
  // on an existing body. The result of this call is what the method returns in the end.
  bool ok = engine::physics::addBody(obj, bodyType, elements);
  for (const char* k : {"angularVelocity", "gravityScale", "isAwake", "isBullet", "isFixedRotation",
                        "isSleepingAllowed", "linearDamping"}) {
    Value v = getProperty(rec, k);
    if (isSet(v)) obj->set(Value(k), v);
  }
  obj->set(Value("colliderName"), Value(collider));
  Value lv = getProperty(rec, "linearVelocity");
  if (lv.isString()) {
    // The velocity is one text with x and y separated by a comma: "50,-20" moves right at 50 and
    // up at 20.
    TableRef parts = str::split(lv.asString(), ",");
    engine::physics::setLinearVelocity(obj, parts->get(1).asNumber(), parts->get(2).asNumber());
  }
  return ok;
}

void Loader::amendVisualParams(const ObjRef& obj, const TableRef& rec) {
  if (!obj || !rec) return;
  for (const char* k : {"alpha", "anchorX", "anchorY", "blendMode", "isHitTestMasked", "isHitTestable"}) {
    Value v = getProperty(rec, k);
    if (isSet(v)) obj->set(Value(k), v);
  }
  Value vis = getProperty(rec, "isVisible");
  // Tested against nil and not for being set, so a false property hides the object. The record's
  // own visible field counts only when there is no such property.
  if (!vis.isNil()) obj->setVisible(vis.truthy());
  else if (rec->get("visible").isBool()) obj->setVisible(rec->get("visible").asBool());
  Value fill = getProperty(rec, "fill");
  if (!isSet(fill)) return;
  std::string text = fill.toString();
  engine::Color c;
  if (text.find(',') != std::string::npos) {
    TableRef parts = str::split(text, ",");
    // Parts left out stay at 1, so "1,0.5,0" gives an opaque orange with alpha 1.
    double v[4] = {1, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
      Value p = parts->get(i + 1);
      if (!p.isNil()) v[i] = p.asNumber(1);
    }
    c = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3])};
  } else if (!engine::colorFromValue(Value(hexcolor(text)), c)) {
    // A text that is neither a comma list nor a readable colour leaves the fill as it was.
    return;
  }
  obj->setFillColor(c);
}

namespace {
// A method of one loader: called as loader:op(...) (the loader's table first) or loader.op(...);
// nil once the loader is gone. f is a typed function of the loader and the arguments.
template <class R, class... P>
engine::FnRef loaderMethod(const std::weak_ptr<Loader>& weak, const std::weak_ptr<Table>& table, R (*f)(Loader&, P...)) {
  // Holds the loader weakly, so a method taken out of the table does not keep the loader alive by
  // itself and returns nil once it is gone.
  engine::FnRef typed = bind::fn([weak, f](P... p) -> Value {
    auto self = weak.lock();
    if (!self) return Value();
    if constexpr (std::is_void_v<R>) {
      f(*self, p...);
      return Value();
    } else {
      return bind::toValue(f(*self, p...));
    }
  });
  return engine::fn([weak, table, typed](const Args& a) -> Value {
    if (!weak.lock()) return Value();
    // A first argument that is this very table marks a colon call and is removed, so both call
    // styles give the typed function the same arguments. Another table in that place, such as a
    // record, is passed on. The table is held weakly because it owns this function.
    const bool colon = !a.empty() && a[0].isTable() && a[0].table() == table.lock();
    return typed->call(colon ? Args(a.begin() + 1, a.end()) : a);
  });
}
}  // namespace

TableRef Loader::table() {
  // While the table from an earlier call is alive the same one is returned, so script code can
  // compare it and keep fields in it. Once it is gone, a new one is built.
  if (auto t = table_.lock()) return t;
  auto t = Table::make();
  std::weak_ptr<Loader> weak = weak_from_this();
  // The unary plus turns the lambda into the plain function pointer from which loaderMethod()
  // deduces its types. It works only for lambdas that capture nothing, so the loader comes in as
  // their first parameter.
  auto method = [&](auto f) { return loaderMethod(weak, std::weak_ptr<Table>(t), +f); };
  using bind::Printed;
  // Names and types are any value as printed, nil as "nil".
  bind::add(t, {
      {"setLevelsPath", method([](Loader&, const Printed& path) { setLevelsPath(path); })},
      {"load", method([](Loader& l, const Printed& name) { return l.load(name); })},
      {"drawObj", method([](Loader& l, const GroupRef& g, const TableRef& rec, const TableRef& p) {
         return Value(l.drawObj(g, rec, p));
       })},
      {"draw", method([](Loader& l, const GroupRef& g, const TableRef& p) { l.draw(g, p); })},
      {"forEach", method([](Loader& l, const Value& f) { l.forEach(f); })},
      {"getLogic", method([](Loader& l) { return Value(l.getLogic()); })},
      {"forEachLogic", method([](Loader& l, const Value& f) { l.forEachLogic(f); })},
      {"getRenderOrder", method([](Loader& l) { return Value(l.getRenderOrder()); })},
      {"getTileWidth", method([](Loader& l) { return Value(l.getTileWidth()); })},
      {"getTileHeight", method([](Loader& l) { return Value(l.getTileHeight()); })},
      {"getWidth", method([](Loader& l) { return Value(l.getWidth()); })},
      {"getHeight", method([](Loader& l) { return Value(l.getHeight()); })},
      {"getImages", method([](Loader& l) { return Value(l.getImages()); })},
      {"getImage", method([](Loader& l, const Value& gid) { return Value(l.getImage(gid)); })},
      {"getImagePath", method([](Loader& l, const Value& gid) { return Value(l.getImagePath(gid)); })},
      {"getRecords", method([](Loader& l) { return Value(l.getRecords()); })},
      {"getRecordsByType", method([](Loader& l, const Printed& type) { return Value(l.getRecordsByType(type)); })},
      {"getProperty", method([](Loader& l, const TableRef& rec, const Printed& name) { return Value(l.getProperty(rec, name)); })},
      {"getProperties", method([](Loader& l, const TableRef& rec) { return Value(l.getProperties(rec)); })},
      {"getBehaviors", method([](Loader& l, const TableRef& rec) { return Value(l.getBehaviors(rec)); })},
      {"addBody", method([](Loader& l, const ObjRef& o, const TableRef& rec, const TableRef& p) {
         return Value(l.addBody(o, rec, p));
       })},
      {"amendVisualParams", method([](Loader& l, const ObjRef& o, const TableRef& p) { l.amendVisualParams(o, p); })},
  });
  // The table keeps its loader alive; the loader only points back weakly.
  t->set("__loader", Value(engine::fn([keep = shared_from_this()] { return Value(); })));
  // Stored weakly, because the table already owns the loader; a strong reference back would keep
  // both alive for good.
  table_ = t;
  return t;
}

// ---- module functions ----------------------------------------------------------------------

LoaderRef getLevel(const std::string& name, const TableRef& params) {
  auto l = newLoader(params);
  // The path has to be set before load() reads it, and it stays in force for later levels.
  if (params && params->get("levelPath").isString()) setLevelsPath(params->str("levelPath"));
  // The result is not passed on: when the level cannot be read, the caller gets a loader without
  // records.
  l->load(name);
  return l;
}

TableRef stitch(const TableRef& records, const LoaderRef& loader, const TableRef& params) {
  TableRef out = records ? records : Table::make();
  if (!loader) return out;
  Value ox = params ? params->get("ox") : Value(), oy = params ? params->get("oy") : Value();
  for (const Value& r : loader->getRecords()->listPart()) {
    // Copies are moved and appended, so the loader's own records keep their positions and the same
    // level can be stitched again at another offset.
    TableRef c = tbl::deepCopy(r.table());
    if (!ox.isNil()) c->set("x", Value(c->num("x") + ox.asNumber()));
    if (!oy.isNil()) c->set("y", Value(c->num("y") + oy.asNumber()));
    out->push(Value(c));
  }
  return out;
}

Stitched stitch2(const std::string& name, const TableRef& levelDataIn, const TableRef& paramsIn) {
  TableRef levelData = levelDataIn ? levelDataIn : Table::make();
  TableRef params = paramsIn ? paramsIn : Table::make();
  std::string dir = params->str("dir");
  double ox = params->num("ox"), oy = params->num("oy");
  auto loader = newLoader(params);
  // Without a levelsPath the path goes back to "levels", so one set earlier does not carry over
  // into this call.
  setLevelsPath(params->get("levelsPath").isString() ? params->str("levelsPath") : "levels");
  loader->load(name);
  double w = loader->getWidth(), h = loader->getHeight();
  double tw = loader->getTileWidth(), th = loader->getTileHeight();
  std::vector<TableRef> copies;
  for (const Value& r : loader->getRecords()->listPart()) {
    TableRef c = tbl::deepCopy(r.table());
    double x = c->num("x") + ox, y = c->num("y") + oy;
    // For "up" and "right" the records are raised by the new level's height and half a tile. With
    // a height of 640 and tiles of 32, a record at 100, 600 goes to 116, -56; "down" gives 116,
    // 584. Any other direction applies the offsets only.
    if (dir == "up" || dir == "right") y -= h + th / 2, x += tw / 2;
    else if (dir == "down") y -= th / 2, x += tw / 2;
    c->set("x", Value(x));
    c->set("y", Value(y));
    if (c->get("shape") == Value("polygon") && c->sub("polygon")) {
      // Follows the writing of x and y, because it adds the centre to the position stored in the
      // record. Only the copy is flattened.
      centrePolygon(c);
    } else {
      Value path = loader->getImagePath(c->get("gid"));
      if (path.isString()) {
        // The name is made from the image path by cutting words and separators.
        // "levels/images/tree.png" becomes "levels images tree png" and ends as "imagestree". The
        // words are cut wherever they occur, so a part of a file name that contains "levels" loses
        // it as well.
        std::string e = replaceChars(path.asString(), "/.", ' ');
        for (const char* cut : {"png", "levels", " "}) e = removeAll(e, cut);
        c->set("entity", Value(e));
      } else {
        say("a record that is neither a polygon nor a tile object gets no entity");
      }
    }
    copies.push_back(c);
  }
  auto key = [&](const TableRef& t, const char* k) { return t->num(k); };
  // Sorts so that records come in the order of travel: the largest y first for "up", the smallest
  // first for "down", the smallest x first for "right". The sort is stable, so records at equal
  // positions keep the order of the level.
  if (dir == "up") std::stable_sort(copies.begin(), copies.end(), [&](auto& a, auto& b) { return key(a, "y") > key(b, "y"); });
  else if (dir == "down") std::stable_sort(copies.begin(), copies.end(), [&](auto& a, auto& b) { return key(a, "y") < key(b, "y"); });
  else if (dir == "right") std::stable_sort(copies.begin(), copies.end(), [&](auto& a, auto& b) { return key(a, "x") < key(b, "x"); });
  // Only the new copies were sorted; they go behind whatever the given list already holds.
  for (auto& c : copies) levelData->push(Value(c));
  return {loader, levelData, w, h};
}

void centerAnchor(const ObjRef& obj) {
  if (!obj || !obj->isValid()) return;
  // The bounds are read before the anchors change, since that would shift the picture. Placing the
  // new centre anchor at the old centre leaves the object where it was: one covering 100 to 132
  // and 136 to 200 ends at 116, 168.
  engine::Bounds b = obj->contentBounds();
  double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
  obj->setAnchorX(0.5);
  obj->setAnchorY(0.5);
  obj->setPosition(cx, cy);
}

TableRef moduleTable() {
  auto t = Table::make();
  using bind::Printed;
  bind::add(t, {
      {"new", bind::fn([](const TableRef& p) { return Value(newLoader(p)->table()); })},
      // The level name is any value as printed, nil as "nil".
      {"getLevel", bind::fn([](const Printed& name, const TableRef& p) { return Value(getLevel(name, p)->table()); })},
      // The records of a loaded level (a loader's table) copied into out (a new list when not a
      // table), moved by the offsets' ox and oy where given.
      {"stitch", bind::fn([](const TableRef& outIn, const TableRef& lt, const Value& offsets) {
         auto out = outIn ? outIn : Table::make();
         if (lt) {
           // Calls the method through the loader's table and passes that table first, in the form
           // of a colon call. The copying below then works as in the C++ stitch(), whose loader
           // argument a script does not have.
           Value recs = lt->get("getRecords")(Value(lt));
           Value ox = offsets.get("ox"), oy = offsets.get("oy");
           if (recs.table())
             for (const Value& r : recs.table()->listPart()) {
               TableRef c = tbl::deepCopy(r.table());
               if (!ox.isNil()) c->set("x", Value(c->num("x") + ox.asNumber()));
               if (!oy.isNil()) c->set("y", Value(c->num("y") + oy.asNumber()));
               out->push(Value(c));
             }
         }
         return Value(out);
       })},
      {"stitch2", bind::fn([](const Printed& name, const TableRef& p1, const TableRef& p2) {
         Stitched s = stitch2(name, p1, p2);
         // The four results are packed in the order loader table, level data, width and height;
         // the sizes are those of the newly loaded level alone.
         return math2d::pack({Value(s.loader->table()), Value(s.levelData), Value(s.width), Value(s.height)});
       })},
      {"centerAnchor", bind::fn(centerAnchor)},
      {"setLevelsPath", bind::fn([](const Printed& path) { setLevelsPath(path); })},
      // C++ only: decodeGid and resolveImagePath, steps of loading a level.
  });
  return t;
}

namespace {
// The initialiser hands the same table to the kit and to whoever requires the module, so both see
// one set of functions.
const bool reg = engine::registerModule("mirn2/extras/tiledLoader", [] {
  TableRef t = moduleTable();
  kit()->set("tiled", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::tiled
