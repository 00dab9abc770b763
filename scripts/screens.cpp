// What every screen shares: handler convention, layers, backdrops, header bands, corner
// buttons, native fields and the help-page pop-up.
#include "scripts/screens.h"

#include <cmath>
#include <exception>

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "engine/ui/textfield.h"
#include "engine/ui/webpopup.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/display/layers.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/interfaces/labels.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"
#include "scripts/common.h"
#include "scripts/main.h"
#include "mirn2/core/extensions/timer.h"

namespace zv::screens {

using engine::Args;
using engine::Table;

namespace {

// The measures derived from the screen size. scale1 and scale2 are the width and height ratios of
// screen to art and serve to pick cover, which is the larger of the two. Both art sides then reach
// or pass the screen's sides.
struct ModuleState {
  double scale1 = 1, scale2 = 1, cover = 1;
  double topInset = 0;
};

// Fixed at the module's load: the layout globals and the safe-area inset of this run.
const ModuleState& M() {
  // Computed on the first call of M() and kept from then on, so a later change of the layout
  // globals or the inset does not reach coverScale() or topInset().
  static const ModuleState m = [] {
    // The layout globals are read just below, so their module is loaded first.
    engine::require("mirn2/core/variables");
    ModuleState s;
    s.scale1 = mirn::fullw / kArtW;
    s.scale2 = mirn::fullh / kArtH;
    // On a 640 x 1386 screen scale1 is about 1.031 and gives a height of about 1138, short of
    // 1386, so scale2 (about 1.255) is taken and the width overhangs. On 768 x 1024 scale1 is
    // about 1.237 and gives about 1365, which is enough, so scale1 stays and the height overhangs.
    s.cover = s.scale1 * kArtH < mirn::fullh ? s.scale2 : s.scale1;
    s.topInset = engine::screen().safeTop;
    return s;
  }();
  return m;
}

// Screen tables of the loaded screens, by scene name.
engine::TableRef& screensByName() {
  static engine::TableRef t = Table::make();
  return t;
}

// Wraps a C++ method as a function value. An empty method becomes a function that does nothing, so
// the screen table has a callable under each name. The wrapper holds its own copy of the method. A
// missing event arrives as an empty table, so handlers may read it unchecked, but a missing screen
// arrives as nullptr.
Value methodValue(const Method& m) {
  if (!m) return Value(engine::fn([](const Args&) {}));
  return Value(engine::fn([m](const Args& a) {
    TableRef screen = a.size() > 0 && a[0].isTable() ? a[0].table() : nullptr;
    TableRef event = a.size() > 1 && a[1].isTable() ? a[1].table() : Table::make();
    m(screen, event);
  }));
}

// What closing the pop-up needs: the group to remove, the fields to show again and whether there
// is anything to close. The fields are held by strong references until then.
struct WebPopup {
  GroupRef cover;
  std::vector<ObjRef> fields;
  bool open = false;
};
// One instance for the whole program, so opening a second pop-up has to close the first.
WebPopup& popup() {
  static WebPopup p;
  return p;
}

}  // namespace

// ---- handler convention ------------------------------------------------------------------------
std::string methodName(const TableRef& event) {
  if (!event) return {};
  std::string name = event->get("name").asString();
  // Besides rejecting a nameless event, this keeps name[0] below within a non-empty text.
  if (name.empty()) return {};
  std::string phase = event->get("phase").asString();
  if (phase.empty()) return name;
  // "show" with phase "will" becomes "Show" and then "willShow". The cast to unsigned char is
  // needed because toupper is undefined for negative char values.
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return phase + name;
}

// The method is looked up in the table at each event, so a function put into the table later takes
// effect from the next event on. An unknown name or a field that is no function is passed over
// silently.
void commonHandler(const TableRef& screen, const TableRef& event) {
  if (!screen) return;
  std::string name = methodName(event);
  if (name.empty()) return;
  Value method = screen->get(name);
  if (!method.isFunction()) return;
  try {
    method(Value(screen), Value(event));  // Value::call reports what a method throws
  } catch (const std::exception& e) {
    engine::logLine(std::string("screens: ") + name + " failed: " + e.what());
  }
}

// The keys must match the texts methodName() builds from an event; a key spelt differently would
// never be called.
TableRef screenTable(const Methods& m) {
  auto t = Table::make();
  t->set("create", methodValue(m.create));
  t->set("willShow", methodValue(m.willShow));
  t->set("didShow", methodValue(m.didShow));
  t->set("willHide", methodValue(m.willHide));
  t->set("didHide", methodValue(m.didHide));
  t->set("destroy", methodValue(m.destroy));
  return t;
}

// The listeners hold their own reference to the screen table, so it lives at least as long as they
// do.
engine::scene::SceneRef newScreenScene(const TableRef& screen) {
  auto s = engine::scene::newScene();
  for (const char* ev : {"create", "show", "hide", "destroy"})
    s->addEventListener(ev, [screen](const TableRef& event) { commonHandler(screen, event); });
  return s;
}

// The factory enters the screen under its name before making the scene, so screenOf() finds it by
// the time the first event arrives. The sceneName field is what viewOf() later uses to get back to
// the scene. Running the factory again replaces the earlier table, and a null makeMethods gives a
// screen whose methods all do nothing.
bool registerScreen(const std::string& name, std::function<Methods()> makeMethods) {
  return engine::scene::registerScene(name, [name, makeMethods] {
    TableRef screen = screenTable(makeMethods ? makeMethods() : Methods{});
    screen->set("sceneName", name);
    screensByName()->set(name, screen);
    return newScreenScene(screen);
  });
}

TableRef screenOf(const std::string& name) {
  Value v = screensByName()->get(name);
  return v.isTable() ? v.table() : nullptr;
}

// ---- changes of scene ----------------------------------------------------------------------------
namespace {
// The three public changes of scene differ in the effect name alone; duration and passing of
// params are settled here.
bool change(const std::string& name, const char* effect, const Value& params) {
  engine::scene::ChangeOptions o;
  o.effect = effect;
  o.time = kChangeMs;
  o.params = params;
  return engine::scene::gotoScene(name, o);
}
}  // namespace

bool goForward(const std::string& name, const Value& params) { return change(name, "slideLeft", params); }
bool goBack(const std::string& name, const Value& params) { return change(name, "slideRight", params); }
bool crossFadeTo(const std::string& name, const Value& params) { return change(name, "crossFade", params); }

// ---- layer sets ----------------------------------------------------------------------------------
GroupRef LayerSlot::rebuild(const GroupRef& view, const std::vector<std::string>& names) {
  // The old set has to go before layers_ is overwritten, since the slot holds the reference
  // remove() works from.
  remove();
  std::vector<Value> v(names.begin(), names.end());
  layers_ = mirn::display::quickLayers(view, v);
  return layers_;
}

// A set that has already gone, for instance together with its view, is not destroyed a second
// time; the reference is dropped either way. Calling this on an empty slot does nothing.
void LayerSlot::remove() {
  if (layers_ && layers_->isValid()) mirn::display::destroy(layers_);
  layers_ = nullptr;
}

// Gives nullptr before the first rebuild() and after remove().
GroupRef LayerSlot::layer(const std::string& name) const {
  return layers_ ? mirn::display::layer(layers_, name) : nullptr;
}

// ---- look ----------------------------------------------------------------------------------------
double coverScale() { return M().cover; }
double topInset() { return M().topInset; }

// The picture is made at the art's size and then scaled, so what overhangs depends on the anchor:
// with the bottom anchor surplus height runs off the top, while a centred picture loses equal
// parts above and below.
ObjRef coverBackdrop(const GroupRef& group, const std::string& file, bool centred) {
  auto visual = Table::make({{"w", kArtW}, {"h", kArtH}});
  if (!centred) visual->set("anchorY", 1);
  double y = centred ? mirn::centerY : mirn::bottom;
  ObjRef pic = mirn::display::newImageRect(group, mirn::centerX, y, file, visual);
  if (!pic) {
    engine::logLine("screens: backdrop " + file + " could not be loaded");
    return nullptr;
  }
  pic->setXScale(coverScale());
  pic->setYScale(coverScale());
  return pic;
}

// Without a colour no fill is set and the image keeps its own look.
ObjRef fillBackdrop(const GroupRef& group, const TableRef& color) {
  auto visual = Table::make({{"w", mirn::fullw}, {"h", mirn::fullh}});
  if (color) visual->set("fill", color);
  return mirn::display::newImageRect(group, mirn::centerX, mirn::centerY, "images/fillW.png", visual);
}

ObjRef label(const GroupRef& group, const std::string& text, double x, double y, const std::string& font,
             double size, const TableRef& color, double anchorX, double anchorY) {
  // An empty font name stands for the system font, and a null colour is passed on as nil.
  Value fontV = font.empty() ? Value(engine::kSystemFont) : Value(font);
  return mirn::ifc::quickLabel(group, text, x, y, fontV, size, color ? Value(color) : Value(), anchorX, anchorY);
}

// Builds the band, its shadows and the title, then shortens the title evenly about the centre.
// With centerX 320, left 0 and an inset of 20, the corner button is centred at 60 and ends at 100;
// less the clearance of 20 that leaves 200 on each side, so the title must be narrower than 400.
HeaderBand headerBand(const GroupRef& group, const std::string& title, const HeaderOptions& o) {
  HeaderBand hb;
  double top = mirn::top;
  hb.centreY = top + o.height / 2;
  hb.band = mirn::display::newImageRect(group, mirn::centerX, top, "images/fillW.png",
                                        Table::make({{"w", mirn::fullw}, {"h", o.height}, {"anchorY", 0},
                                                     {"fill", mirn::_W_}}));
  // The band hides the upper part of its shadow, so only a soft edge shows below it.
  hb.shadow = mirn::display::newImageRect(group, mirn::centerX, top + 80, "images/harness/shadow.png",
                                          Table::make({{"w", mirn::fullw}, {"h", 90}, {"anchorY", 0}, {"alpha", 0.4}}));
  // At the default height of 120 this shadow shows for 30 below the band, while the first one,
  // from 80 to 170, shows for 50.
  if (o.secondShadow)
    hb.shadow2 = mirn::display::newImageRect(group, mirn::centerX, top, "images/harness/shadow.png",
                                             Table::make({{"w", mirn::fullw}, {"h", 150}, {"anchorY", 0}, {"alpha", 0.4}}));
  // The shadows were added after the band and would lie over it. The title is made after this
  // step, so it ends up above the band.
  if (hb.band) hb.band->toFront();
  std::string font = o.titleFont.empty() ? fontN() : o.titleFont;
  // For a height of 120 the inset case puts the title's lower edge at top + 112, clear of the
  // notch; otherwise the title is centred on the band.
  if (topInset() > 0)
    hb.title = label(group, title, mirn::centerX, top + o.height - 8, font, o.titleSize, appColor("red1"), 0.5, 1);
  else
    hb.title = label(group, title, mirn::centerX, hb.centreY, font, o.titleSize, appColor("red1"));
  // A centred title stays clear of the corner buttons on either side.
  fitToWidth(hb.title, 2 * (mirn::centerX - (cornerX() + kCornerButtonSize / 2) - kTitleClearance));
  return hb;
}

// Measures by setting trial texts on the label itself and reading its width back. An object that
// is no text, or is no longer valid, gives an empty result.
std::string fitToWidth(const ObjRef& label, double maxWidth) {
  auto t = std::dynamic_pointer_cast<engine::TextObject>(label);
  if (!t || !t->isValid()) return {};
  const std::string full = t->text();
  // The limit is exclusive: a label exactly maxWidth wide is shortened. The absolute value keeps a
  // mirrored label, with its negative scale, from always passing.
  auto fits = [&] { return t->width() * std::fabs(t->xScale()) < maxWidth; };
  // Text of three bytes or fewer is left alone even when too wide, as "..." would be no shorter.
  // This also keeps the subtraction for hi below from wrapping round.
  if (fits() || full.size() <= 3) return full;
  // Widths grow with the kept length: search the longest cut that fits (at least "...").
  auto cut = [&](size_t keep) { return mirn::str::truncate(Value(full), static_cast<double>(keep + 3), "..."); };
  // For a text of 10 bytes hi is 6, which allows 9 with the dots.
  size_t lo = 0, hi = full.size() - 4;  // keep + 3 below the full length: a cut is made
  while (lo < hi) {
    // Rounding up makes mid larger than lo. With lo 3 and hi 4, rounding down would give 3 again,
    // and a fit would repeat the loop forever.
    size_t mid = (lo + hi + 1) / 2;
    t->setText(cut(mid));
    if (fits()) lo = mid;
    else hi = mid - 1;
  }
  // The last trial may have been one that did not fit, so the chosen cut is set again. If no trial
  // fitted, lo is 0 and "..." is shown without a check of its width.
  t->setText(cut(lo));
  return t->text();
}

// ---- corner buttons ------------------------------------------------------------------------------
double cornerX() { return mirn::left + 40 + backBInset(); }
double cornerY() { return mirn::top + 40 + backBInset(); }

namespace {
ObjRef cornerButton(const GroupRef& group, const char* preset, double y, std::function<bool()> onRelease) {
  // A button without a callback answers false; calling an empty std::function would throw.
  Value cb = Value(engine::fn([onRelease](const Args&) { return onRelease ? onRelease() : false; }));
  return mirn::ifc::presetPush(group, preset, cornerX(), y, kCornerButtonSize, kCornerButtonSize, "", cb);
}
}  // namespace

ObjRef backButton(const GroupRef& group, double y, std::function<bool()> onRelease) {
  return cornerButton(group, "zorvel_back", y, std::move(onRelease));
}
ObjRef closeButton(const GroupRef& group, std::function<bool()> onRelease) {
  return cornerButton(group, "zorvel_close", cornerY(), std::move(onRelease));
}

// ---- native text fields --------------------------------------------------------------------------
ObjRef makeField(const GroupRef& layer, const FieldLayout& layout, std::function<void(const TableRef& event)> onInput) {
  // Where the field belongs; the field itself is made off screen and moved there.
  mirn::display::newRect(layer, layout.x, layout.y,
                         Table::make({{"w", layout.w}, {"h", layout.h}, {"fill", mirn::_T_}}));
  auto f = engine::newTextField(10000, 10000, layout.w, layout.h);
  // The placeholder rectangle is already in the layer by now and stays there without a field.
  if (!f) return nullptr;
  f->setFont(fontN());
  f->setFontSize(layout.fontSize);
  // Works from the font and size set just above, so it has to follow them.
  f->resizeFontToFitHeight();
  f->setPlaceholder(layout.placeholder);
  f->setInputType(layout.inputType);
  f->setSecure(layout.secure);
  f->setText(layout.text);
  f->setPosition(layout.x, layout.y);
  // The field stays hidden until showControlsLater() or setFieldsVisible() shows it.
  f->setVisible(false);
  if (layer) layer->insert(f);
  if (onInput)
    f->addEventListener("userInput", Value(engine::fn([onInput](const Args& a) {
                          if (!a.empty() && a[0].isTable()) onInput(a[0].table());
                        })));
  return f;
}

std::string fieldText(const ObjRef& field) {
  auto f = engine::asTextField(field);
  return f && f->isValid() ? f->text() : std::string();
}

void setFieldText(const ObjRef& field, const std::string& text) {
  if (auto f = engine::asTextField(field); f && f->isValid()) f->setText(text);
}

void setFieldsVisible(const std::vector<ObjRef>& fields, bool visible) {
  for (const auto& f : fields)
    if (f && f->isValid()) f->setVisible(visible);
}

// Empties the caller's list as well, so no reference to a removed field is left in it.
void removeFields(std::vector<ObjRef>& fields) {
  for (auto& f : fields)
    if (f && f->isValid()) {
      // The focus is given up first, so that it does not stay on a field that is about to go.
      if (engine::keyboardFocus() == engine::asTextField(f)) engine::setKeyboardFocus(nullptr);
      engine::removeObject(f);
    }
  fields.clear();
}

void setFocus(const ObjRef& field) {
  if (field && field->isValid())
    engine::setKeyboardFocus(field);
  else
    engine::setKeyboardFocus(nullptr);
}

void focusNextLater(const ObjRef& next) {
  // The weak reference does not keep the field alive for the timer. If the field is gone when the
  // timer fires, the focus is cleared, as it is for a null next.
  std::weak_ptr<engine::DisplayObject> w = next;
  bool clear = !next;
  mirn::timer::performWithDelay(1, [w, clear] {
    auto n = w.lock();
    if (clear || !n || !n->isValid())
      engine::setKeyboardFocus(nullptr);
    else
      engine::setKeyboardFocus(n);
  });
}

void showControlsLater(std::vector<ObjRef> controls, std::vector<ObjRef> fields) {
  // Weak references again: the screen may be left before the timers fire, and they must not hold
  // its objects.
  std::vector<std::weak_ptr<engine::DisplayObject>> c(controls.begin(), controls.end());
  std::vector<std::weak_ptr<engine::DisplayObject>> f(fields.begin(), fields.end());
  mirn::nextFrame([c, f] {
    for (const auto& w : c)
      if (auto o = w.lock(); o && o->isValid()) o->setVisible(true);
    // Started inside the first callback, so the 100 ms count from the moment the controls appear.
    mirn::timer::performWithDelay(100, [f] {
      // A pop-up or picker opened meanwhile keeps the fields hidden; it shows them itself.
      if (webPopupOpen()) return;
      for (const auto& w : f)
        if (auto o = w.lock(); o && o->isValid()) o->setVisible(true);
    });
  });
}

// ---- web pop-up ----------------------------------------------------------------------------------
bool webPopupOpen() { return popup().open; }

bool doWebPopup(const GroupRef& overlay, const std::string& file, const std::string& title,
                std::vector<ObjRef> fields) {
  // Checked before anything is touched, so a false result leaves the focus, the fields and a
  // pop-up already open as they were.
  if (!engine::fileExists(engine::pathFor(file, engine::Dir::Documents))) return false;
  // Closing shows the earlier pop-up's fields again, so it must come before the hiding below; the
  // other way round, fields shared by both would reappear over the new page.
  if (popup().open) closeWebPopup();
  engine::setKeyboardFocus(nullptr);
  setFieldsVisible(fields, false);

  WebPopup& p = popup();
  // Moved only after the hiding above has used the list; closeWebPopup() needs it to show the
  // fields again.
  p.fields = std::move(fields);
  p.open = true;
  // The blocker, header, title and back button all go into this group, so removing it takes them
  // away together.
  p.cover = engine::newGroup(overlay);
  // Swallows every touch meant for the screen beneath.
  auto blocker = mirn::display::newRect(p.cover, mirn::centerX, mirn::centerY,
                                        Table::make({{"w", 10000}, {"h", 10000}, {"fill", mirn::_W_}}));
  if (blocker) {
    blocker->setHitTestable(true);
    blocker->addEventListener("touch", Value(engine::fn([] { return true; })));
    blocker->addEventListener("tap", Value(engine::fn([] { return true; })));
  }
  mirn::display::newImageRect(p.cover, mirn::centerX, mirn::top, "images/fillW.png",
                              Table::make({{"w", mirn::fullw}, {"h", 120}, {"anchorY", 0}, {"fill", mirn::_W_}}));
  // The middle of the 120-high header, shared by the title and the back button.
  double lineY = mirn::top + 60;
  label(p.cover, title, mirn::centerX, lineY, "", 30, mirn::_K_);
  backButton(p.cover, lineY, [] {
    // Closing from inside the button's own handler would remove it mid-touch.
    mirn::nextFrame([] { closeWebPopup(); });
    return true;
  });
  engine::WebPopupOptions wo;
  // The same directory the existence check looked in.
  wo.baseUrl = engine::Dir::Documents;
  wo.hasBackground = false;
  // The pop-up's own close button closes it too; the cover and the fields follow.
  wo.listener = Value(engine::fn([](const Args& a) {
    if (!a.empty() && a[0].get("name").asString() == "webPopupClosed") mirn::nextFrame([] { closeWebPopup(); });
  }));
  // The page starts where the header ends and is shorter by the same 120: with fullh 1136 it gets
  // 1016.
  engine::showWebPopup(mirn::left, mirn::top + 120, mirn::fullw, mirn::fullh - 120, file, wo);
  return true;
}

void closeWebPopup() {
  WebPopup& p = popup();
  // The back button and the page's own closing can each ask for this, so a repeated call finds the
  // pop-up closed and changes nothing.
  if (!p.open) return;
  p.open = false;
  // When the page has closed itself there is nothing left to cancel.
  if (engine::webPopupOpen()) engine::cancelWebPopup();
  // The cover may already have gone with the screen's overlay layer.
  if (p.cover && p.cover->isValid()) engine::removeObject(p.cover);
  p.cover = nullptr;
  // Must run before the list is cleared. It shows every field handed over that still exists, even
  // one that was hidden before the pop-up opened.
  setFieldsVisible(p.fields, true);
  p.fields.clear();
}

// ---- shared state shortcuts ----------------------------------------------------------------------
double backBInset() { return zv::common()->get("backBInset").asNumber(20); }

TableRef appColor(const std::string& name) {
  Value c = zv::common()->get("colors").get(name);
  // A colour missing from the shared table falls back to _K_, so callers get no null for an
  // unknown name.
  return c.isTable() ? c.table() : mirn::_K_;
}

std::string fontN() { return zv::fontN.empty() ? std::string(zv::kRegularFont) : zv::fontN; }
std::string fontB() { return zv::fontB.empty() ? std::string(zv::kBoldFont) : zv::fontB; }

// Relies on the sceneName field that registerScreen() writes; a table made by screenTable() alone
// does not carry it.
GroupRef viewOf(const TableRef& screen) {
  if (!screen) return nullptr;
  auto scene = engine::scene::getScene(screen->get("sceneName").asString());
  return scene ? scene->view() : nullptr;
}

// The functions offered to dynamic callers. Their arguments are checked here, because the C++
// functions expect typed ones: commonHandler does nothing unless both arguments are tables.
TableRef moduleTable() {
  auto t = Table::make();
  t->set("commonHandler", Value(engine::fn([](const Args& a) {
           if (a.size() >= 2 && a[0].isTable() && a[1].isTable()) commonHandler(a[0].table(), a[1].table());
         })));
  t->set("coverScale", Value(engine::fn([] { return coverScale(); })));
  // A missing file or title becomes an empty text, and an overlay that is no group becomes
  // nullptr. No fields are handed over, so a dynamic caller has to hide and show its own.
  t->set("doWebPopup", Value(engine::fn([](const Args& a) {
           GroupRef overlay = a.size() > 0 && a[0].isObject() ? std::dynamic_pointer_cast<engine::Group>(a[0].obj())
                                                              : nullptr;
           return doWebPopup(overlay, a.size() > 1 ? a[1].asString() : "", a.size() > 2 ? a[2].asString() : "", {});
         })));
  return t;
}

// The loader calls M() so that the scale and the inset are fixed at load even if no screen has
// asked for them yet.
static const bool registered = engine::registerModule("scripts/screens", [] {
  M();
  return Value(moduleTable());
});

}  // namespace zv::screens
