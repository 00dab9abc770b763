// The behaviour registry. Dispatchers take the object from their first argument (the engine
// calls a table listener with itself), so they capture nothing that points back at the object.
#include "mirn2/extras/behaviors.h"

#include "engine/display/display.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/functions.h"
#include "mirn2/loadMIRN.h"

namespace mirn::behaviors {

using engine::Args;
using engine::ObjRef;
using engine::Table;

namespace {

// One instance for the whole process: add reads the path, remove reads the kept removal, and
// loading the module sets both.
struct State {
  std::string path = "scripts/behaviors";
  engine::RemovalFn kept;  // the removal in place when the module loaded
};
State& S() {
  static State s;
  return s;
}

using tbl::member;

// The object's record, made on first use.
TableRef record(const Value& obj) {
  // Anything but a table in the field counts as no record and is replaced by a fresh one, alive
  // and with four empty tables.
  Value r = obj.get("_behaviors");
  if (r.isTable()) return r.table();
  auto t = Table::make();
  for (const char* f : {"localEvents", "globalEvents", "localListeners", "globalListeners"}) t->set(f, Value(Table::make()));
  t->set("alive", true);
  engine::setField(obj, "_behaviors", Value(t));
  return t;
}

// An object without a record counts as dead, so a dispatcher called on it does nothing and returns
// false.
bool alive(const Value& obj) {
  Value r = obj.get("_behaviors");
  return r.isTable() && r.table()->flag("alive");
}

// The list is returned as a copy, so a listener may add others while a dispatcher loops; the new
// ones run from the next event on. A missing record or list gives an empty result.
std::vector<Value> listenersOf(const Value& obj, const char* which, const std::string& name) {
  Value r = obj.get("_behaviors");
  TableRef lists = r.isTable() ? r.table()->sub(which) : nullptr;
  TableRef l = lists ? lists->sub(name) : nullptr;
  return l ? l->listPart() : std::vector<Value>{};
}

// The object is registered as its own listener, and the dispatcher is found in its field of the
// event's name. A plain table is registered through its own addEventListener function, if it has
// one.
void registerLocal(const Value& obj, const std::string& name) {
  if (obj.isObject()) obj.obj()->addEventListener(name, obj);
  else if (obj.isTable()) {
    Value f = obj.get("addEventListener");
    if (f.isFunction()) f(obj, Value(name), obj);
  }
}

// Makes the one function that stands on the object for an event and runs the listeners in the
// order they were added. It captures at most the name; the lists are looked up on the object at
// each call.
Value localDispatcher(const std::string& name) {
  if (name == "finalize")
    return Value(engine::fn([](const Args& a) -> Value {
      Value obj = engine::arg(a, 0), ev = engine::arg(a, 1);
      if (!alive(obj)) return false;
      for (auto& l : listenersOf(obj, "localListeners", "finalize")) l(obj, ev);
      TableRef r = record(obj);
      // The object leaves each global event it has a list for, so the runtime no longer calls it.
      // This comes after the finalize listeners, which still see a live record.
      if (TableRef g = r->sub("globalListeners"))
        g->each([&](const Value& k, const Value&) { ignore(k.toString(), obj); });
      // From here on every dispatcher of this object stops at its alive test, a second finalize
      // included.
      r->set("alive", false);
      return Value();
    }));
  if (name == "touch" || name == "collision")
    return Value(engine::fn([name](const Args& a) -> Value {
      Value obj = engine::arg(a, 0), ev = engine::arg(a, 1);
      if (!alive(obj)) return false;
      // For these two events the result matters, so it is combined: true when every listener gave
      // a truthy value, else the last falsy one. Results true, false, true give false. All
      // listeners run even after a falsy result, and an empty list gives true.
      Value lastFalse;
      bool all = true;
      for (auto& l : listenersOf(obj, "localListeners", name)) {
        Value r = l(obj, ev);
        if (!r.truthy()) {
          all = false;
          lastFalse = r;
        }
      }
      return all ? Value(true) : lastFalse;
    }));
  return Value(engine::fn([name](const Args& a) -> Value {
    Value obj = engine::arg(a, 0), ev = engine::arg(a, 1);
    if (!alive(obj)) return false;
    for (auto& l : listenersOf(obj, "localListeners", name)) l(obj, ev);
    return Value();
  }));
}

// Like the plain local dispatcher, but over the globalListeners lists; the results of the
// listeners are dropped.
Value globalDispatcher(const std::string& name) {
  return Value(engine::fn([name](const Args& a) -> Value {
    Value obj = engine::arg(a, 0), ev = engine::arg(a, 1);
    if (!alive(obj)) return false;
    for (auto& l : listenersOf(obj, "globalListeners", name)) l(obj, ev);
    return Value();
  }));
}

// A piece of settings text to its value: booleans, numbers, else the text.
Value settingValue(const std::string& v) {
  if (v == "true") return true;
  if (v == "false") return false;
  double d;
  if (engine::textToNumber(v, d)) return d;
  return Value(v);
}

}  // namespace

void setPath(const std::string& p) { S().path = p; }
const std::string& path() { return S().path; }

TableRef parseSettings(const std::string& text) {
  std::string t = str::trim(text);
  for (char& c : t)
    if (c == '\n') c = ',';
  auto out = Table::make();
  TableRef pieces = str::split(t, ",");
  for (const Value& piece : pieces->listPart()) {
    const std::string& p = piece.asString();
    // The value runs from the first "=" to the next one or the end of the piece: "speed = 10" sets
    // speed to the number 10, and "a=1=2" sets a to 1. When a key comes twice, the later piece
    // wins.
    size_t eq = p.find('=');
    if (eq == std::string::npos) continue;  // nothing to set
    std::string key = str::trim(p.substr(0, eq));
    size_t end = p.find('=', eq + 1);
    std::string value = str::trim(p.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1));
    if (key.empty()) continue;
    out->set(key, settingValue(value));
  }
  return out;
}

void addEventListener(const Value& obj, const std::string& name, const Value& listener) {
  TableRef r = record(obj);
  if (!listener.isNil()) {
    TableRef lists = member(r, "localListeners");
    member(lists, name.c_str())->push(listener);
  }
  // The dispatcher is installed and registered only while the field is free. A second listener for
  // the same event just joins the list, so the object is not registered twice and each listener
  // runs once per event.
  if (obj.get(name).isNil()) {
    engine::setField(obj, name, localDispatcher(name));
    registerLocal(obj, name);
  }
}

void addRuntimeEventListener(const Value& obj, const std::string& name, const Value& listener) {
  TableRef r = record(obj);
  // The list is fetched before the nil test on the listener, so the event name is among the keys
  // that finalize walks to unhook the object.
  TableRef list = member(member(r, "globalListeners"), name.c_str());
  if (obj.get(name).isNil()) {
    engine::setField(obj, name, globalDispatcher(name));
    listen(name, obj);
  }
  if (!listener.isNil()) list->push(listener);
}

namespace {
// A behaviour's name is an exact key of the module registry under the module path, so nested
// names ("enemies/walker") are fine. Refused is only what could lead out of that folder if the
// registry ever read files: an empty name, or one with an empty, "." or ".." part, a backslash,
// or a control character.
bool plainModuleName(const std::string& name) {
  if (name.empty()) return false;
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    // With "enemies/walker" the parts are "enemies" and, from index 8, "walker". A leading,
    // doubled or trailing slash yields an empty part and is refused.
    std::string_view part = std::string_view(name).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // The bytes are read as unsigned, since with a signed char the bytes of non-ASCII letters would
  // be negative and fall below 0x20.
  for (unsigned char c : name)
    if (c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}
}  // namespace

Value add(const Value& obj, const std::string& name, const Value& settingsIn) {
  // Text is parsed, nil becomes an empty table, and any other value goes to the behaviour's new()
  // as it is.
  Value settings = settingsIn.isString() ? Value(parseSettings(settingsIn.asString()))
                                         : settingsIn.isNil() ? Value(Table::make()) : settingsIn;
  if (!plainModuleName(name)) {
    engine::logLine("WARNING: refused the behavior name '" + name + "': behaviors come from " + S().path + " only");
    return false;
  }
  bool ok = false;
  std::string err;
  // An unknown module is not required at all; ok then stays false and the next test reports it.
  Value mod = engine::moduleKnown(S().path + "/" + name) ? engine::require(S().path + "/" + name, &ok, &err) : Value();
  if (!ok || !mod.isTable()) {
    engine::logLine("WARNING: Attempting to add unknown behavior to object: " + name);
    return false;
  }
  Value b = mod.get("new")(settings);
  if (!b.truthy()) {
    engine::logLine("WARNING: Behavior loaded, but 'new()' call failed?" + name);
    return false;
  }
  // Every behaviour must give both tables; a missing one counts as empty.
  TableRef ll = b.get("ll").table() ? b.get("ll").table() : Table::make();
  TableRef gl = b.get("gl").table() ? b.get("gl").table() : Table::make();
  TableRef r = record(obj);
  // onCreate runs before this behaviour's listeners are attached, so it can prepare fields on the
  // object that they rely on.
  if (b.get("onCreate").isFunction()) b.get("onCreate")(obj);
  TableRef localEvents = member(r, "localEvents"), globalEvents = member(r, "globalEvents");
  ll->each([&](const Value& k, const Value&) { localEvents->set(k, true); });
  gl->each([&](const Value& k, const Value&) { globalEvents->set(k, true); });
  localEvents->set("finalize", true);
  // localEvents also holds the names from behaviours added earlier. If the first gave "touch" and
  // this one gives only "tap", ll has nothing for "touch" and it is skipped. finalize passes even
  // without a listener, because its dispatcher does the unhooking.
  localEvents->each([&](const Value& k, const Value&) {
    std::string n = k.toString();
    Value l = ll->get(k);
    if (!l.isNil() || n == "finalize") addEventListener(obj, n, l);
  });
  globalEvents->each([&](const Value& k, const Value&) {
    Value l = gl->get(k);
    if (!l.isNil()) addRuntimeEventListener(obj, k.toString(), l);
  });
  return obj;
}

void remove(const ObjRef& obj) {
  if (!obj) return;
  // The removal comes before the marking: a finalize event sent during it must still find the
  // record alive, or its dispatcher would return without unhooking the global events.
  if (S().kept) S().kept(obj);
  else engine::defaultRemove(obj);
  Value r = obj->get("_behaviors");
  if (r.isTable()) r.table()->set("alive", false);
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/behaviors", [] {
  S().path = "scripts/behaviors";
  // The current removal must be read before remove is installed; the other way round, remove would
  // call itself without end.
  S().kept = engine::removalFunction();
  engine::setRemovalFunction(remove);
  auto t = Table::make();
  // A behaviour's or an event's name is a text as the script layer prints any value (nil: "nil").
  bind::add(t, {
      {"setPath", bind::fn(setPath, std::string(kDefaultPath))},
      {"add", bind::fn([](const Value& obj, const Value& name, const Value& settings) {
         return add(obj, name.toString(), settings);
       })},
      {"addEventListener", bind::fn([](const Value& obj, const Value& name, const Value& listener) {
         addEventListener(obj, name.toString(), listener);
       })},
      {"addRuntimeEventListener", bind::fn([](const Value& obj, const Value& name, const Value& listener) {
         addRuntimeEventListener(obj, name.toString(), listener);
       })},
  });
  kit()->set("behaviors", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::behaviors
