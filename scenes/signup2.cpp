// Sign-up page 2.
#include "scenes/signup2.h"

#include "engine/core/log.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/misc.h"
#include "mirn2/extras/vScroller.h"
#include "scenes/signup1.h"
#include "scripts/busy.h"
#include "scripts/common.h"
#include "scripts/screens.h"
#include "scripts/serverWorks.h"
#include "scripts/zorvelAPI.h"

namespace zv::signup {

using engine::Args;
using engine::GroupRef;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

// Builds the profile form, runs the full-screen picker behind its genre and state buttons, and
// registers the account from the record that page 1 began. A picker button opens
// createButtonList(), which makes one row per entry; selectMe() lights a row and stores its id,
// and after a tap closes the picker on the next frame and puts the entry's name on the button.
// State's scroller doubles as the sign that a picker is open. The record holds ids, not names, so
// nameFor() finds the captions again when the page is rebuilt.
TableRef stateList() {
  // Made once, at the first call, and then shared by all callers, who must not change it.
  static const TableRef list = [] {
    const char* names[] = {"Alabama", "Alaska", "Arizona", "Arkansas", "California", "Colorado", "Connecticut",
                           "Delaware", "Florida", "Georgia", "Hawaii", "Idaho", "Illinois", "Indiana", "Iowa",
                           "Kansas", "Kentucky", "Louisiana", "Maine", "Maryland", "Massachusetts", "Michigan",
                           "Minnesota", "Mississippi", "Missouri", "Montana", "Nebraska", "Nevada", "New Hampshire",
                           "New Jersey", "New Mexico", "New York", "North Carolina", "North Dakota", "Ohio",
                           "Oklahoma", "Oregon", "Pennsylvania", "Rhode Island", "South Carolina", "South Dakota",
                           "Tennessee", "Texas", "Utah", "Vermont", "Virginia", "Washington", "West Virginia",
                           "Wisconsin", "Wyoming"};
    auto t = Table::make();
    int id = 1;
    // An id is just the position in the names: Alabama is 1, California 5, Wyoming 50. Inserting
    // or moving a name would shift the ids after it and change what a stored id means.
    for (const char* n : names) t->push(Table::make({{"id", id++}, {"name", n}}));
    return t;
  }();
  return list;
}

namespace {

struct State {
  Page2Parts parts;
  screens::LayerSlot layers;
  // The state last applied to Submit; check() calls enable or disable only when its result
  // differs.
  bool submitEnabled = true;
  ObjRef pickerBack;
  mirn::vScroller::ScrollerRef scroller;
  // The row groups in list order, each carrying its id, name, labels and pictures; null while no
  // picker is open.
  TableRef choices;
};
State& S() {
  static State s;
  return s;
}

std::vector<ObjRef> fields() { return {S().parts.name, S().parts.city}; }

void setVisible(const ObjRef& o, bool v) {
  if (o && o->isValid()) o->setVisible(v);
}

// Gives an empty table while no genres have arrived, so callers can walk the result without a
// test.
TableRef genres() {
  Value g = common()->get("genres_details");
  return g.isTable() ? g.table() : Table::make();
}

// The name of the entry of `list` whose id is `id`; empty when none.
std::string nameFor(const TableRef& list, const Value& id) {
  std::string out;
  if (id.isNil()) return out;
  list->each([&](const Value&, const Value& e) {
    // The two fallbacks differ, so ids that are both not numbers never match each other. The first
    // match with a name wins.
    if (out.empty() && e.get("id").asNumber(-1) == id.asNumber(-2)) out = e.get("name").toString();
  });
  return out;
}

// Only the name and genre 1 are required; city, state and the other two genres may stay empty.
void check() {
  auto r = record();
  Value name = r->get("name");
  bool ok = !r->get("genre1").isNil() && name.isString() && !name.asString().empty();
  State& s = S();
  auto submit = mirn::ifc::asGroup(Value(s.parts.submit));
  if (submit && ok != s.submitEnabled) {
    s.submitEnabled = ok;
    if (ok)
      mirn::ifc::enable(submit);
    else
      mirn::ifc::disable(submit);
  }
}

// Does no harm when nothing is open. Clearing the scroller is what lets createButtonList() open
// the next picker.
void closePicker() {
  State& s = S();
  if (s.pickerBack && s.pickerBack->isValid()) engine::removeObject(s.pickerBack);
  if (s.scroller && s.scroller->isValid()) engine::removeObject(s.scroller);
  s.pickerBack = nullptr;
  s.scroller = nullptr;
  s.choices = nullptr;
  screens::setFieldsVisible(fields(), true);
}

// Serves both the first marking of a row, when the picker opens, and a tap. Both store the id, but
// only a tap closes the picker and changes the button's caption.
void selectMe(const ObjRef& choice, const ObjRef& button, const std::string& field, bool fromTap) {
  State& s = S();
  if (!s.choices) return;
  s.choices->each([&](const Value&, const Value& c) {
    // Compares the row objects, not their ids, so just the given row is lit and the others go back
    // to plain.
    bool sel = c.obj() == choice;
    setVisible(c.get("plainName").obj(), !sel);
    setVisible(c.get("boldName").obj(), sel);
    setVisible(c.get("offPic").obj(), !sel);
    setVisible(c.get("onPic").obj(), sel);
  });
  Value id = choice->get("id");
  record()->set(field, id);
  if (!fromTap) return;
  // Copied now, because closePicker() removes the rows before the caption is set.
  std::string name = choice->get("entryName").toString();
  std::weak_ptr<engine::DisplayObject> wb = button;
  // Waiting a frame keeps the scroller from being removed inside the touch call of one of its own
  // rows. The button is held weakly, as the page may be gone by then.
  mirn::nextFrame([wb, name] {
    closePicker();
    if (auto b = mirn::ifc::asGroup(Value(wb.lock())); b && b->isValid()) mirn::ifc::setText(b, name);
  });
}

void createButtonList(const TableRef& list, const ObjRef& button, const std::string& field) {
  State& s = S();
  if (s.scroller) return;  // one picker at a time
  screens::setFocus(nullptr);
  // closePicker() shows the fields again.
  screens::setFieldsVisible(fields(), false);
  auto layer = s.layers.layer("scroller");
  s.pickerBack = mirn::display::newRect(layer, mirn::centerX, mirn::centerY,
                                        Table::make({{"w", mirn::fullw}, {"h", mirn::fullh}, {"fill", mirn::_W_}}));
  if (s.pickerBack) s.pickerBack->setHitTestable(true);
  s.scroller = mirn::vScroller::newScroller(layer, mirn::centerX, mirn::centerY,
                                            Table::make({{"w", mirn::fullw}, {"h", mirn::fullh}}));
  s.choices = Table::make();
  if (!s.scroller) return;
  Value current = record()->get(field);
  double rowH = 60, w = mirn::fullw;
  list->each([&](const Value&, const Value& e) {
    // Made without a parent, since insertContent() places it in the scroller. Positions inside are
    // the row's own: its centre is at (w / 2, 30).
    auto g = engine::newGroup(nullptr);
    // The full row takes the touch; the pictures are 58 high inside it.
    mirn::display::newRect(g, w / 2, rowH / 2, Table::make({{"w", w}, {"h", rowH}, {"fill", mirn::_T_}}));
    auto off = mirn::display::newImageRect(g, w / 2, rowH / 2, "images/harness/genre_unsel.png",
                                           Table::make({{"w", w}, {"h", 58}}));
    auto on = mirn::display::newImageRect(g, w / 2, rowH / 2, "images/harness/genre.png",
                                          Table::make({{"w", w}, {"h", 58}}));
    // Both looks of a row are made up front; selectMe() only switches which one is visible.
    setVisible(on, false);
    std::string name = e.get("name").toString();
    auto plain = screens::label(g, name, w / 2, rowH / 2, screens::fontN(), 22, mirn::_W_);
    auto bold = screens::label(g, name, w / 2, rowH / 2, screens::fontB(), 22, mirn::_W_);
    setVisible(bold, false);
    // selectMe() reads these back from the row, so the names here and there must agree.
    g->set("id", e.get("id"));
    g->set("entryName", name);
    g->set("plainName", Value(plain));
    g->set("boldName", Value(bold));
    g->set("offPic", Value(off));
    g->set("onPic", Value(on));
    mirn::vScroller::insertContent(s.scroller, g);
    s.choices->push(Value(ObjRef(g)));
    std::weak_ptr<engine::DisplayObject> wb = button;
    mirn::vScroller::addTouch(s.scroller, g, Value(engine::fn([wb, field](const Args& a) {
                                if (a.size() < 2) return true;
                                const Value& ev = a[1];
                                // A touch that ends after a drag was scrolling and chooses
                                // nothing.
                                if (ev.get("phase").asString() == "ended" && !ev.get("dragged").truthy() &&
                                    a[0].isObject())
                                  selectMe(a[0].obj(), wb.lock(), field, true);
                                return true;
                              })));
  });
  // A picker opened for an empty field picks its first entry at once; a set field shows its choice.
  if (s.choices->length() == 0) return;
  // The pick goes into the record without a tap: opening the State picker with nothing stored
  // saves id 1, and opening genre 1 meets check()'s genre condition.
  if (current.isNil()) {
    selectMe(s.choices->get(1).obj(), button, field, false);
  } else {
    s.choices->each([&](const Value&, const Value& c) {
      // Ids match as they are or as numbers, again with differing fallbacks. A stored id that is
      // not in the list lights no row.
      if (c.get("id") == current || c.get("id").asNumber(-1) == current.asNumber(-2))
        selectMe(c.obj(), button, field, false);
    });
  }
}

std::function<void(const TableRef&)> fieldInput(const char* key, int index) {
  return [key, index](const TableRef& e) {
    record()->set(key, screens::fieldText(fields()[index]));
    // Submitting either field moves the focus to no other field.
    if (e->get("phase").asString() == "submitted") screens::focusNextLater(nullptr);
  };
}

void onSubmit() {
  auto r = record();
  auto ok = [](const Args&) {
    auto rec = record();
    // Copied before the record is cleared below, because the Log In button needs them later.
    Value email = rec->get("email"), pass = rec->get("password");
    // The account exists now; its password has no business staying in the shared state.
    rec->set("password", Value());
    rec->set("password2", Value());
    mirn::misc::easyAlert("Thanks for signing up!", "",
                          {{"Log In", [email, pass] { serverWorks::login(email, pass.isNil() ? Value("") : pass); }}});
  };
  // The record is left as it is, passwords included, so Submit can be tried again.
  auto failed = [](const Args& a) {
    std::string msg = a.empty() ? std::string() : a[0].get("message").toString();
    mirn::misc::easyAlert("Failed", msg, {{"OK", {}}});
  };
  // Sends the whole shared record, with page 1's entries in it.
  zorvelAPI::registerNewUser(r, zorvelAPI::callbacks(ok, failed));
}

ObjRef pickerButton(const GroupRef& group, const std::string& label, const std::string& field, double x, double y,
                    double w, double h, const TableRef& list) {
  std::string shown = nameFor(list, record()->get(field));
  // The callback needs the button, which exists only after presetPush() returns, so it gets a
  // shared slot that is filled afterwards. The slot is weak, so that the button and its callback
  // do not keep each other alive.
  auto holder = std::make_shared<std::weak_ptr<engine::DisplayObject>>();
  Value cb = Value(engine::fn([holder, field, list](const Args&) {
    auto b = holder->lock();
    // The genres list is read when the picker opens, so a late reply still counts.
    createButtonList(field == "state" ? list : genres(), b, field);
    return false;
  }));
  auto b = mirn::ifc::presetPush(group, "zorvel_genre", x, y, w, h, shown.empty() ? label : shown, cb);
  if (b) b->set("fieldName", field);
  *holder = b;
  return b;
}

void build(const TableRef& screen) {
  State& s = S();
  auto r = record();
  // References left from an earlier showing are dropped; a scroller still set here would make
  // createButtonList() refuse to open.
  s.scroller = nullptr;
  s.pickerBack = nullptr;
  s.choices = nullptr;
  Page2Parts& p = s.parts;
  p = Page2Parts{};
  s.submitEnabled = true;

  PageHead head =
      buildPageHead(s.layers, screen, {"background", "content", "overlay", "scroller"}, "Profile", "scenes/signup1");
  auto content = head.content;
  p.back = head.back;
  p.logo = head.logo;
  double titleCentre = head.titleCentre;

  double fieldH = 60;
  double nameY = titleCentre + 60;
  Value name = r->get("name"), city = r->get("city");
  p.name = screens::makeField(content,
                              {.x = mirn::centerX, .y = nameY, .w = mirn::fullw, .h = fieldH,
                               .placeholder = "name *", .text = name.isString() ? name.asString() : ""},
                              fieldInput("name", 0));

  double third = mirn::fullw / 3;
  // This comes to nameY + 30 + 29 + 1 = nameY + 60. The 58-high row then starts at nameY + 31, one
  // unit under the name field.
  double genreY = nameY + fieldH / 2 + (fieldH - 2) / 2 + 1;
  TableRef g = genres();
  // The outer buttons are 2 narrower than their third and centred in it, which leaves one unit
  // free on either side; the middle button fills its third.
  p.genre1 = pickerButton(content, "genre 1 *", "genre1", mirn::left + third / 2, genreY, third - 2, fieldH - 2, g);
  p.genre2 = pickerButton(content, "genre 2", "genre2", mirn::centerX, genreY, third, fieldH - 2, g);
  p.genre3 = pickerButton(content, "genre 3", "genre3", mirn::right - third / 2, genreY, third - 2, fieldH - 2, g);

  // The top edge is at nameY + 90, one unit below the genre row's end at nameY + 89.
  double stateY = nameY + 120;
  p.state = pickerButton(content, "State", "state", mirn::left + mirn::fullw / 4, stateY, mirn::fullw / 2 - 2, fieldH,
                         stateList());
  p.city = screens::makeField(content,
                              {.x = mirn::right - mirn::fullw / 4, .y = stateY, .w = mirn::fullw / 2, .h = fieldH,
                               .placeholder = "city", .text = city.isString() ? city.asString() : ""},
                              fieldInput("city", 1));

  p.submit = mirn::ifc::presetPush(content, "zorvel_signup", mirn::centerX, stateY + 120, 385 * 0.8, 98 * 0.8, "Submit",
                                   Value(engine::fn([] {
                                     onSubmit();
                                     return false;
                                   })));

  // Last, as the first check runs at once and needs the Submit button.
  checkEveryFrame(s.layers.layers(), check);
}

screens::Methods methods() {
  screens::Methods m;
  // The genres are not asked for here; genres() reads what page 1's request brought.
  m.create = [](const TableRef&, const TableRef&) { record(); };
  m.willShow = [](const TableRef& screen, const TableRef&) {
    busy::hide();
    serverWorks::stopAllMusic();
    common()->set("curSongID", Value());
    build(screen);
  };
  m.didShow = [](const TableRef&, const TableRef&) { screens::showControlsLater({S().parts.logo}, fields()); };
  m.willHide = [](const TableRef&, const TableRef&) { screens::setFocus(nullptr); };
  m.didHide = [](const TableRef&, const TableRef&) {
    auto fs = fields();
    screens::removeFields(fs);
  };
  m.destroy = [](const TableRef&, const TableRef&) {
    S().parts = Page2Parts{};
    S().layers = screens::LayerSlot{};
    // An open picker's references go too, as the static state outlives the scene.
    S().scroller = nullptr;
    S().pickerBack = nullptr;
    S().choices = nullptr;
  };
  return m;
}

const bool registered = screens::registerScreen("scenes/signup2", methods);

}  // namespace

const Page2Parts& page2() { return S().parts; }
ObjRef pickerScroller() { return S().scroller; }
// Never null: without an open picker the caller gets a new empty table.
TableRef pickerChoices() { return S().choices ? S().choices : Table::make(); }

}  // namespace zv::signup
