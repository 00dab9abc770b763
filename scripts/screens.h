// What every screen of the app shares (module scripts/screens): the handler convention, layer
// sets rebuilt per showing, the cover-fit backdrop, the header band, the corner buttons, the
// native text fields and their timing, the web pop-up of a saved help page, and the changes of
// scene. Each screen lives in scenes/<name>.cpp and registers itself like this:
//
//   namespace {
//   zv::screens::Methods methods() {
//     zv::screens::Methods m;
//     m.willShow = [](const TableRef& screen, const TableRef& event) { ... event->get("params") ... };
//     m.didHide  = [](const TableRef& screen, const TableRef& event) { ... };
//     return m;   // methods left empty do nothing
//   }
//   const bool reg = zv::screens::registerScreen("scenes/gameover", methods);
//   }
//
// The screen is a table holding its six methods ("create", "willShow", "didShow", "willHide",
// "didHide", "destroy"); the scene's four events reach them through commonHandler.
//
// Changes of scene always last 500 ms: goForward (slide left), goBack (slide right), crossFadeTo.
//
// Layer sets: a screen that builds in willShow keeps its set in a LayerSlot and calls
// rebuild(view, names) on each showing; the previous showing's set (with every object and the
// listeners tied to those objects) goes first.
//
// Native fields (log-in, sign-up): makeField() makes one off screen, moves it onto its
// placeholder rectangle, hides it and puts it in the given layer; showControlsLater() makes the
// screen's hidden controls visible 1 ms later and the fields 100 ms after that; focusNextLater()
// moves the keyboard focus 1 ms after "submitted".
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/ui/scene.h"
#include "engine/core/value.h"

namespace zv::screens {

using engine::GroupRef;
using engine::ObjRef;
using engine::TableRef;
using engine::Value;

// ---- handler convention ------------------------------------------------------------------------
// A C++ method: called with the screen table and the scene event.
using Method = std::function<void(const TableRef& screen, const TableRef& event)>;
struct Methods {
  Method create, willShow, didShow, willHide, didHide, destroy;
};

// The method name of a scene event: phase + Name ("willShow", "didHide"), or the bare name
// ("create", "destroy") when the event has no phase. Empty for an event without a name.
std::string methodName(const TableRef& event);
// Calls screen[methodName(event)](screen, event) when the screen has such a function.
// Exceptions are reported through the diagnostic channel and never escape.
void commonHandler(const TableRef& screen, const TableRef& event);
// The screen table: the six methods as function fields (empty ones do nothing).
TableRef screenTable(const Methods& m);
// A scene whose create/show/hide/destroy events go through commonHandler to the screen.
engine::scene::SceneRef newScreenScene(const TableRef& screen);
// Registers the scene name with a factory that makes screenTable(makeMethods()) on first visit.
bool registerScreen(const std::string& name, std::function<Methods()> makeMethods);
// The screen table of a loaded screen (nullptr before its first visit).
TableRef screenOf(const std::string& name);
// The scene view of a screen table (its `sceneName`); nullptr before its create event.
GroupRef viewOf(const TableRef& screen);

// ---- changes of scene ----------------------------------------------------------------------------
inline constexpr double kChangeMs = 500;
bool goForward(const std::string& name, const Value& params = Value());   // slide left
bool goBack(const std::string& name, const Value& params = Value());      // slide right
bool crossFadeTo(const std::string& name, const Value& params = Value());

// ---- layer sets ----------------------------------------------------------------------------------
// One screen's layer set; rebuild() removes the previous one first.
class LayerSlot {
 public:
  GroupRef rebuild(const GroupRef& view, const std::vector<std::string>& names);
  void remove();
  const GroupRef& layers() const { return layers_; }
  GroupRef layer(const std::string& name) const;

 private:
  GroupRef layers_;
};

// ---- look ----------------------------------------------------------------------------------------
inline constexpr double kArtW = 621, kArtH = 1104;
// The cover-fit scale of the 621 x 1104 art, fixed when the module loads: fullh / 1104 when
// fullw / 621 * 1104 falls short of fullh, else fullw / 621.
double coverScale();
// The picture placed by the cover-fit rule: bottom edge on `bottom` at centerX, or centred on
// centerX, centerY when centred is true. nullptr (with a diagnostic) when it cannot be loaded.
ObjRef coverBackdrop(const GroupRef& group, const std::string& file, bool centred = false);
// A picture stretched to the visible area (the white backdrop of the catalogue pages).
ObjRef fillBackdrop(const GroupRef& group, const engine::TableRef& color);

// The top safe-area inset, read once when the module loads.
double topInset();

struct HeaderBand {
  ObjRef band, shadow, shadow2, title;
  double centreY = 0;  // the band's centre line (where the back button goes)
};
struct HeaderOptions {
  double height = 120;
  bool secondShadow = false;  // song list, sign-up pages: a 150-high shadow from `top` as well
  double titleSize = 40;
  std::string titleFont;      // empty: fontN
};
// The white band across the full width at `top` with its shadow and centred title (red1).
// Notch rule: with a top inset the title is anchored by its bottom edge at top + height - 8.
HeaderBand headerBand(const GroupRef& group, const std::string& title, const HeaderOptions& o = {});

// The label of the screens (the kit's quickLabel): font empty means the system font.
ObjRef label(const GroupRef& group, const std::string& text, double x, double y, const std::string& font,
             double size, const engine::TableRef& color, double anchorX = 0.5, double anchorY = 0.5);

// Shortens a text label that is maxWidth or wider (scaled width) to the longest start of its
// text, cut on a character boundary and ended with "...", that is narrower; gives the text shown.
std::string fitToWidth(const ObjRef& label, double maxWidth);

// ---- corner buttons ------------------------------------------------------------------------------
inline constexpr double kCornerButtonSize = 80;
// Space kept between a fitted title and what it must not run into.
inline constexpr double kTitleClearance = 20;
// x of every corner button: left + 40 + backBInset.
double cornerX();
// y of a corner button on a full-picture screen: top + 40 + backBInset.
double cornerY();
// zorvel_back, 80 x 80, empty label, at (cornerX(), y). onRelease's result is the handler's answer.
ObjRef backButton(const GroupRef& group, double y, std::function<bool()> onRelease);
// zorvel_close, 80 x 80, empty label, at (cornerX(), cornerY()).
ObjRef closeButton(const GroupRef& group, std::function<bool()> onRelease);

// ---- native text fields --------------------------------------------------------------------------
struct FieldLayout {
  double x = 0, y = 0, w = 500, h = 60;  // centre and size of the placeholder
  std::string placeholder;
  std::string inputType = "default";     // "email", "default"
  bool secure = false;
  std::string text;                      // prefill
  double fontSize = 18;                  // "pts55f.ttf", then resized to fit the height
};
// Draws the transparent placeholder rectangle in `layer`, makes the field at (10000, 10000),
// moves it onto the rectangle, hides it and inserts it into `layer`. onInput gets every
// "userInput" event (phases "began", "editing", "submitted", "ended"). nullptr when the
// platform has no text fields.
ObjRef makeField(const GroupRef& layer, const FieldLayout& layout, std::function<void(const TableRef& event)> onInput);
// The field's text ("" for a missing field).
std::string fieldText(const ObjRef& field);
void setFieldText(const ObjRef& field, const std::string& text);
void setFieldsVisible(const std::vector<ObjRef>& fields, bool visible);
void removeFields(std::vector<ObjRef>& fields);
// Keyboard focus to a field, or cleared with nullptr.
void setFocus(const ObjRef& field);
// After a one-shot 1 ms timer: focus to next, or cleared when next is nullptr.
void focusNextLater(const ObjRef& next);
// One frame (1 ms) from now the controls become visible; 100 ms after that the fields.
// Objects gone by then are skipped.
void showControlsLater(std::vector<ObjRef> controls, std::vector<ObjRef> fields);

// ---- web pop-up ----------------------------------------------------------------------------------
inline constexpr const char* kTermsTitle = "Terms and Conditions";
inline constexpr const char* kPrivacyTitle = "Privacy Policy";
// Shows the saved page `file` (documents directory) under a header titled `title`, in the
// screen's "overlay" layer; the fields are hidden while it shows and shown again when its back
// button closes it. Nothing happens (false) when the file has not been saved yet.
bool doWebPopup(const GroupRef& overlay, const std::string& file, const std::string& title,
                std::vector<ObjRef> fields);
// True while a pop-up opened here is showing; closeWebPopup() closes it as its back button does.
bool webPopupOpen();
void closeWebPopup();

// ---- shared state shortcuts ----------------------------------------------------------------------
double backBInset();
TableRef appColor(const std::string& name);  // colors.red1 ... of the shared state
// The font globals, or the faces they are set to when start-up has not run (a hosted game, tests).
std::string fontN();
std::string fontB();

engine::TableRef moduleTable();

}  // namespace zv::screens
