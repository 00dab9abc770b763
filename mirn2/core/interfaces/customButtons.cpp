// The special-purpose buttons: one wrapper per job around the caller's callback.
#include "mirn2/core/interfaces/customButtons.h"

#include <functional>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/ui/scene.h"
#include "engine/platform/url.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/easySocial.h"

namespace mirn::ifc {

using engine::Args;
using engine::arg;
using engine::ObjRef;
using engine::Table;

namespace {

using Action = std::function<void(const TableRef& overrides, const TableRef& event)>;

// An absent override table becomes an empty one, so the actions can read keys from it without a
// null test.
TableRef orEmpty(const TableRef& t) { return t ? t : Table::make(); }

// The wrapper: the action, then the caller's callback (its answer ignored), then true.
Value wrap(const TableRef& overrides, const Value& callback, Action action) {
  // The closure keeps its own reference to the override table, so the table lives as long as the
  // listener and an action sees the values it holds at tap time. The action goes first, so the
  // caller's callback already finds its effect in place. `ev` is null when the first argument is
  // not a table, so an action that reads the event must test it. Answering true keeps the button's
  // later callbacks running.
  return Value(engine::fn([overrides, callback, action](const Args& a) {
    TableRef ev = arg(a, 0).table();
    action(overrides, ev);
    if (callback.isFunction()) callback.call({arg(a, 0)});
    return true;
  }));
}

// Shared route of the push-style builders. One table `o` goes both to the wrapper, where the
// action reads its keys, and to presetPush, which copies them over the button's record. A key such
// as `url` therefore needs no parameter of its own.
GroupRef pushWith(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y, const Value& w,
                  const Value& h, const Value& labelText, const Value& callback, const TableRef& overrideParams,
                  Action action) {
  TableRef o = orEmpty(overrideParams);
  return presetPush(parent, presetName, x, y, w, h, labelText, wrap(o, callback, std::move(action)), o);
}

// The lambda keeps the bare pointer, not a copy of the text, so `line` must outlive the button.
// String literals do.
Action logOnly(const char* line) {
  return [line](const TableRef&, const TableRef&) { engine::logLine(line); };
}

// The settings store the audio button keeps its switch in.
Value settingsStore() {
  // The store is optional: when the module cannot be loaded the result is nil, and the audio
  // button tests for a table before it calls into the store.
  bool ok = true;
  Value m = engine::require("com/halvesto/settingsMgr", &ok);
  return ok ? m : Value();
}

}  // namespace

// The target is read from the overrides on release. With toScene "scenes.shop" and a truthy
// isOverlay the scene opens as an overlay; without isOverlay the same name goes to gotoScene. The
// caller's callback runs after that call.
GroupRef presetNavButton(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                         const Value& w, const Value& h, const Value& labelText, const Value& callback,
                         const TableRef& overrideParams) {
  return pushWith(parent, presetName, x, y, w, h, labelText, callback, overrideParams,
                  [](const TableRef& o, const TableRef&) {
                    engine::logLine("In Navigation onRelease()");
                    std::string to = o->get("toScene").isNil() ? std::string() : o->get("toScene").toString();
                    if (o->get("isOverlay").truthy()) engine::scene::showOverlay(to, o->get("options").table());
                    else engine::scene::gotoScene(to, o->get("options").table());
                  });
}

GroupRef presetBackButton(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                          const Value& w, const Value& h, const Value& labelText, const Value& callback,
                          const TableRef& overrideParams) {
  return pushWith(parent, presetName, x, y, w, h, labelText, callback, overrideParams,
                  [](const TableRef& o, const TableRef&) {
                    // The previous scene is asked for at release, not when the button is built, so
                    // the answer fits the moment of the tap.
                    std::string prev = engine::scene::getSceneName("previous");
                    engine::logLine("In Back Button onRelease() \t" + prev);
                    engine::scene::gotoScene(prev, o->get("options").table());
                  });
}

// A toggle tied to one stored setting. The store is the source of the first state, each later
// event writes the button's state back, and both moments post the setting's event.
GroupRef presetAudioButton(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                           const Value& w, const Value& h, const Value& labelText, const Value& callback,
                           const TableRef& overrideParams) {
  TableRef o = orEmpty(overrideParams);
  std::string category = o->get("audioCategory").isNil() ? "all_sound" : o->get("audioCategory").toString();
  // No category means "all_sound" and gives "soundEn"; "music_only" gives "musicEn"; any other
  // text falls to "sfxEn".
  std::string setting = category == "all_sound" ? "soundEn" : category == "music_only" ? "musicEn" : "sfxEn";
  // Upper-cases the first letter and puts "on" in front: "musicEn" becomes "onMusicEn". Listeners
  // depend on this spelling, so renaming a setting also renames its event.
  std::string eventName = "on" + std::string(1, static_cast<char>(std::toupper(setting[0]))) + setting.substr(1);
  Value store = settingsStore();
  // Reads the setting afresh at each call; without a store the result is nil.
  auto get = [store, setting] { return store.isTable() ? store.get("get").call({Value(setting)}) : Value(); };
  auto announce = [eventName](const Value& v) {
    mirn::post(eventName, Table::make({{"enable", v}}));
    engine::logLine("In Audio Button onEvent()\t" + eventName + "\t" + (v.isNil() ? "nil" : v.toString()));
  };
  // The callback must exist before the button it asks about, so it gets a holder that is filled
  // after the build. The pointer is weak because the button keeps the callback, and a strong one
  // would close a cycle that never frees either.
  auto holder = std::make_shared<std::weak_ptr<engine::Group>>();
  Value onEvent = wrap(o, callback, [holder, store, setting, get, announce](const TableRef&, const TableRef&) {
    auto b = holder->lock();
    // With the button gone or no store, nothing is written or posted, but the wrapper still runs
    // the caller's callback.
    if (!b || !store.isTable()) return;
    store.get("set").call({Value(setting), Value(pressed(b))});
    // Posts the value read back from the store, not the button's state, so listeners hear what was
    // really kept.
    announce(get());
  });
  GroupRef b = presetToggle(parent, presetName, x, y, w, h, labelText, onEvent, o);
  *holder = b;
  // Only a stored true switches the new button on; nil or false leaves it as built. The second
  // argument suppresses the callbacks, so showing the stored state neither writes it again nor
  // runs the caller's callback.
  if (get() == Value(true)) toggle(b, true);
  // The first state is posted during the build, even when it is nil for want of a store. Whoever
  // needs it must be listening before this builder is called.
  announce(get());
  return b;
}

GroupRef presetEventButton(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                           const Value& w, const Value& h, const Value& labelText, const Value& callback,
                           const TableRef& overrideParams) {
  return pushWith(parent, presetName, x, y, w, h, labelText, callback, overrideParams,
                  [](const TableRef& o, const TableRef&) {
                    engine::logLine("In Event Button onRelease()");
                    // The event carries its name and no data. Without eventName nothing is posted,
                    // and the caller's callback still runs.
                    if (Value n = o->get("eventName"); !n.isNil()) mirn::post(n.toString());
                  });
}

GroupRef presetShareButton(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                           const Value& w, const Value& h, const Value& labelText, const Value& callback,
                           const TableRef& overrideParams) {
  // The built-in action only writes a log line; whatever sharing is to happen belongs in the
  // caller's callback.
  return pushWith(parent, presetName, x, y, w, h, labelText, callback, overrideParams,
                  logOnly("In Share Button onRelease()"));
}

GroupRef presetBuyButton(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                         const Value& w, const Value& h, const Value& labelText, const Value& callback,
                         const TableRef& overrideParams) {
  // Like the share button, this reports the tap and leaves the purchase itself to the caller's
  // callback.
  return pushWith(parent, presetName, x, y, w, h, labelText, callback, overrideParams,
                  logOnly("In Buy Button onRelease()"));
}

GroupRef presetURLButton(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                         const Value& w, const Value& h, const Value& labelText, const Value& callback,
                         const TableRef& overrideParams) {
  return pushWith(parent, presetName, x, y, w, h, labelText, callback, overrideParams,
                  [](const TableRef& o, const TableRef&) {
                    engine::logLine("In URL Button onRelease()");
                    // The address is read at release; with no `url` key the tap goes straight on
                    // to the caller's callback.
                    if (Value u = o->get("url"); !u.isNil()) engine::openURL(u.toString());
                  });
}

GroupRef presetRateButton(const GroupRef& parent, const Value& presetName, const Value& x, const Value& y,
                          const Value& w, const Value& h, const Value& labelText, const Value& callback,
                          const TableRef& overrideParams) {
  return pushWith(parent, presetName, x, y, w, h, labelText, callback, overrideParams,
                  [](const TableRef& o, const TableRef&) {
                    // The Android id is the starting value, kept wherever a platform's own key is
                    // absent: with androidRateID "A" and no kindleRateID, a Kindle device uses
                    // "A".
                    Value id = o->get("androidRateID");
                    auto rec = Table::make();
                    // Tested before onAndroid, so that a device for which both flags hold gets its
                    // Kindle id.
                    if (onAmazon) {
                      if (!o->get("kindleRateID").isNil()) id = o->get("kindleRateID");
                    } else if (onAndroid) {
                      id = o->get("androidRateID");
                    } else if (oniOS) {
                      if (!o->get("iosRateID").isNil()) id = o->get("iosRateID");
                    } else if (onAppleTV && !o->get("tvosRateID").isNil()) {
                      id = o->get("tvosRateID");
                      // These two fields accompany the tvOS id only; on the other platforms the
                      // record carries nothing but `id`.
                      rec->set("appName", o->get("tvosAppName"));
                      rec->set("preProcessed", o->get("preProcessed"));
                    }
                    // This leaves the action alone, not the wrapper: no rating page is asked for,
                    // but the caller's callback runs.
                    if (id.isNil()) return;
                    rec->set("id", id);
                    mirn::social::rate(rec);
                  });
}

namespace customButtons {

// Adds to the given table in place and does not test it for null; the by-name form below does that
// before calling.
void attach(const TableRef& lib) {
  // Called on the library's table: the first argument is that table.
  bind::add(lib, {
      {"presetNavButton", bind::onTable(presetNavButton)},
      {"presetBackButton", bind::onTable(presetBackButton)},
      {"presetAudioButton", bind::onTable(presetAudioButton)},
      {"presetEventButton", bind::onTable(presetEventButton)},
      {"presetShareButton", bind::onTable(presetShareButton)},
      {"presetBuyButton", bind::onTable(presetBuyButton)},
      {"presetURLButton", bind::onTable(presetURLButton)},
      {"presetRateButton", bind::onTable(presetRateButton)},
  });
}

}  // namespace customButtons

namespace {
// Initialising this constant registers the module. Its table offers only `attach`, so by-name
// callers reach the builders through the table they were attached to.
const bool reg = engine::registerModule("mirn2/core/interfaces/customButtons", [] {
  auto t = Table::make();
  // Something that is not a table gets nothing.
  bind::add(t, {{"attach", bind::fn([](const TableRef& lib) {
                   if (lib) customButtons::attach(lib);
                 })}});
  return Value(t);
});
}  // namespace

}  // namespace mirn::ifc
