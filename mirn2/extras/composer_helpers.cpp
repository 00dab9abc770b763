// Scene builder helpers. The scene's state (its layers and game) lives in a small record the
// scene's listeners share; the settings table is the caller's.
#include "mirn2/extras/composer_helpers.h"

#include "engine/display/display.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/ui/scrollview.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/display/layers.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/interfaces/labels.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::composer_helpers {

using engine::GroupRef;
using engine::ObjRef;
using engine::Table;
using engine::Value;

namespace {

// One record per scene, shared by its four event listeners, which keep it alive.
struct SceneState {
  std::string name;
  TableRef settings;
  GroupRef layers;
  Value game;  // the game module's table once made
  // Weak on purpose: the scene holds its listeners and they hold this record, so a strong
  // reference here would close a cycle and neither would be freed.
  std::weak_ptr<engine::scene::Scene> scene;
  TableRef byName;  // the scene by name, {name, view}: what create gives and the callbacks get
};

// The view is refreshed at each call, as the scene may not have one yet or may be gone; it is nil
// then. The table itself stays the same one, so fields a callback puts on it last.
Value sceneValue(const SceneState& st) {
  auto sc = st.scene.lock();
  st.byName->set("view", sc && sc->view() ? Value(sc->view()) : Value());
  return Value(st.byName);
}

// Looks the callback up in the settings at each event, so it can be replaced while the scene
// lives. The layers argument is nil until build has run and again after takeDown.
void callback(const SceneState& st, const char* name, const TableRef& event) {
  Value f = st.settings->get(name);
  if (f.isFunction()) f(sceneValue(st), Value(event), Value(st.settings), st.layers ? Value(st.layers) : Value());
}

// No name, or a name that matches no layer, gives the group of all layers, so an entry is still
// shown.
GroupRef layerOf(const SceneState& st, const Value& name) {
  if (!st.layers || name.isNil()) return st.layers;
  GroupRef l = display::layer(st.layers, name.toString());
  return l ? l : st.layers;
}

void aboutPage(const GroupRef& into, const TableRef& entry) {
  double yStart = entry->num("yStart"), yEnd = entry->num("yEnd");
  Value color = entry->get("textColor");
  engine::ScrollViewOptions o;
  o.left = mirn::left;
  o.top = yStart;
  o.width = mirn::fullw;
  // yStart 100 and yEnd 500 give a view 400 high, with one line drawn at 100 and one at 500.
  o.height = yEnd - yStart;
  o.hideBackground = true;
  auto view = engine::newScrollView(into, o);
  for (double y : {yStart, yEnd}) {
    auto line = engine::newLine(into, mirn::left, y, mirn::right, y);
    line->setStrokeWidth(3);
    engine::Color c;
    // A colour that cannot be read leaves the line with its default stroke.
    if (engine::colorFromValue(color, c)) line->setStrokeColor(c);
  }
  double y = 20;
  TableRef items = entry->sub("about");
  for (const Value& item : items ? items->listPart() : std::vector<Value>{}) {
    if (!item.isTable()) continue;
    ObjRef obj;
    if (!item.get("text").isNil()) {
      engine::TextOptions to;
      to.text = item.get("text").toString();
      to.width = mirn::fullw - 40;
      to.fontSize = 24;
      to.font = engine::kSystemFont;
      auto t = engine::newText(nullptr, to);
      t->setAnchorX(0);
      t->setAnchorY(0);
      t->setFillColor({1, 1, 1, 1});
      view->insert(t);
      t->setPosition(20, y);
      obj = t;
    } else if (!item.get("image").isNil()) {
      std::string file = item.get("image").toString();
      std::shared_ptr<engine::ImageObject> img =
          item.get("width").isNil()
              ? engine::newImage(nullptr, file)
              : engine::newImageRect(nullptr, file, engine::Dir::Resource, item.get("width").asNumber(),
                                     item.get("height").asNumber(item.get("width").asNumber()));
      // An image that cannot be made takes no room: y stays where it was for the next item.
      if (!img) continue;
      img->scale(2, 2);
      double limit = mirn::fullw - 40;
      if (img->contentWidth() > limit) {
        // The factor is taken from the unscaled width because setXScale replaces the doubling.
        // With fullw 320 the limit is 280: an image 200 wide would show at 400, so it gets 280 /
        // 200 = 1.4; one 100 wide shows at 200 and stays doubled.
        double s = limit / img->width();
        img->setXScale(s);
        img->setYScale(s);
      }
      img->setAnchorY(0);
      view->insert(img);
      img->setPosition(mirn::fullw / 2, y);
      obj = img;
    } else {
      continue;
    }
    // An item at 20 with a height of 50 puts the next one at 100. Both kinds of item are anchored
    // at their top, which this sum needs.
    y = obj->y() + obj->contentHeight() + 30;
  }
  // Room below the last item, so it scrolls clear of the lower line.
  auto spacer = engine::newRect(nullptr, 100, y - 30 + 100, 40, 40);
  // y already includes the gap of 30, so the spacer is placed 100 below the bottom of the last
  // item.
  spacer->setVisible(false);
  view->insert(spacer);
}

void buildEntry(SceneState& st, const TableRef& e) {
  std::string type = e->str("type");
  // Resolved at build time, so the layers must exist before any entry is built.
  GroupRef into = layerOf(st, e->get("layer"));
  Value made;
  if (type == "newImageRect") {
    made = Value(display::newImageRect(into, e->num("x"), e->num("y"), e->str("src"), e->sub("visualParams"), e->sub("bodyParams")));
  } else if (type == "label") {
    made = Value(ifc::quickLabel(into, e->get("text"), e->num("x"), e->num("y"), e->get("font"), e->get("fontSize"),
                                 e->get("fontColor"), e->get("anchorX"), e->get("anchorY")));
  } else if (type == "presetPush" || type == "presetToggle") {
    auto builder = type == "presetPush" ? ifc::presetPush : ifc::presetToggle;
    made = Value(builder(into, e->get("preset"), e->get("x"), e->get("y"), e->get("w"), e->get("h"), e->get("text"),
                         e->get("onRelease"), e->sub("overrides")));
  } else if (type == "about") {
    // An about page gives no object back, so onCreated is called with nil for it.
    aboutPage(into, e);
  } else {
    return;  // an unknown type makes nothing
  }
  Value cb = e->get("onCreated");
  if (cb.isFunction()) cb(made);
}

// Can run twice, as when destroy follows a didHide that already took the scene down: the game and
// layers are cleared, so the second call finds nothing to do. The game goes first, while the layer
// it was given still exists.
void takeDown(SceneState& st) {
  if (st.game.isTable() && st.game.get("destroy").isFunction()) st.game.get("destroy")();
  st.game = Value();
  if (st.layers) engine::removeObject(st.layers);
  st.layers = nullptr;
}

void build(SceneState& st, const TableRef& event) {
  // With create_method "willShow" this runs at every showing; the old layers go first, so they do
  // not pile up.
  if (st.layers) engine::removeObject(st.layers);
  auto sc = st.scene.lock();
  std::vector<Value> names;
  if (TableRef l = st.settings->sub("layers")) names = l->listPart();
  st.layers = display::quickLayers(sc ? sc->view() : nullptr, names);
  if (TableRef content = st.settings->sub("content"))
    for (const Value& e : content->listPart())
      if (e.isTable()) buildEntry(st, e.table());
  if (st.settings->flag("runGame")) {
    bool ok = false;
    std::string err;
    Value game = engine::require("scripts/game", &ok, &err);
    if (!ok || !game.isTable()) {
      // The layers and content built above stay; only the game is left out.
      engine::logLine("composer_helpers: no game to run: " + err);
      return;
    }
    // Stored before create is called, so takeDown can reach the game's destroy from then on.
    st.game = game;
    GroupRef g = st.layers ? display::layer(st.layers, "game") : nullptr;
    // The game always gets a table: missing params, or ones of another type, become an empty one.
    Value params = event ? event->get("params") : Value();
    game.get("create")(g ? Value(g) : Value(), params.isTable() ? params : Value(Table::make()));
  }
}

// The scene's method for an event: its phase and capitalised name, or the name alone.
void route(SceneState& st, const TableRef& ev) {
  std::string name = ev->str("name"), phase = ev->str("phase");
  // Name "show" with phase "will" gives "willShow"; "create" without a phase stays "create". The
  // cast is needed because toupper is undefined for negative values.
  std::string method = phase.empty() ? name : phase + char(std::toupper(static_cast<unsigned char>(name[0]))) + name.substr(1);
  std::string how = st.settings->str("create_method");
  if (method == "create") {
    // Building comes before the callback, so the callback already gets the layers. A create_method
    // other than "create" or "willShow" builds nothing.
    if (how == "create") build(st, ev);
    callback(st, "create", ev);
  } else if (method == "willShow") {
    if (how == "willShow") build(st, ev);
    callback(st, "willShow", ev);
  } else if (method == "didShow") {
    // This callback and willHide need their flag in the settings as well as the function; the
    // other four need the function only.
    if (st.settings->flag("onDidShow")) callback(st, "didShow", ev);
  } else if (method == "willHide") {
    if (st.settings->flag("onWillHide")) callback(st, "willHide", ev);
  } else if (method == "didHide") {
    // The callback comes before the teardown, here and in destroy, so it can still use the layers
    // and the game.
    callback(st, "didHide", ev);
    if (st.settings->str("destroy_method") == "didHide") takeDown(st);
  } else if (method == "destroy") {
    callback(st, "destroy", ev);
    takeDown(st);
  }
}

}  // namespace

void onHome() {
  engine::scene::ChangeOptions o;
  o.effect = "crossFade";
  o.time = 500;
  o.params = Value(Table::make());
  engine::scene::gotoScene("frame/scenes/home", o);
}

namespace {
// Each listener holds the shared record, so it lives as long as the scene keeps its listeners,
// even when the caller drops the result.
std::shared_ptr<SceneState> make(const std::string& sceneName, const TableRef& settings) {
  auto st = std::make_shared<SceneState>();
  st->name = sceneName;
  st->settings = settings ? settings : Table::make();
  auto sc = engine::scene::newScene();
  st->scene = sc;
  st->byName = Table::make({{"name", Value(sceneName)}});
  for (const char* ev : {"create", "show", "hide", "destroy"})
    sc->addEventListener(ev, [st](const TableRef& e) { route(*st, e); });
  engine::scene::addScene(sceneName, sc);
  setGlobal("onHome", Value(bind::fn(onHome)));
  return st;
}
}  // namespace

engine::scene::SceneRef create(const std::string& sceneName, const TableRef& settings) {
  // The reference inside make has ended by now, so lock() gives the scene only while its
  // registration by addScene keeps it.
  return make(sceneName, settings)->scene.lock();
}

namespace {
// By name, create gives the record's own table rather than the scene, so the caller sees later
// updates of view in it.
const bool reg = engine::registerModule("mirn2/extras/composer_helpers", [] {
  auto t = Table::make();
  // By name the scene is the table its callbacks get: {name, view}. The name is a text as the
  // script layer prints any value (nil: "nil").
  bind::add(t, {
      {"create", bind::fn([](const Value& sceneName, const TableRef& settings) {
         return sceneValue(*make(sceneName.toString(), settings));
       })},
  });
  kit()->set("composer_helpers", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::composer_helpers
