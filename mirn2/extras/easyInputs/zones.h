// What the tap-zone schemes share: the kit's input-scheme table and the zone itself (its
// touch handling with the one-moved-per-frame thinning, and the posting of key events).
#pragma once
#include <functional>
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::easyInputs {

// The kit's `easyInputs` table, made by the first input module that asks for it.
engine::TableRef schemes();

namespace zones {

struct ZoneSettings {
  std::string eventName;
  engine::TableRef fill;   // the zone's colour list
  double alpha = 0;
  bool debugEn = false;
  std::function<bool()> sleeping;  // the inputHelper's sleeping flag
  bool trackPressed = false;       // `pressed` on the zone: true from a began to its focused end
};

// A hit-testable rectangle in group filled with settings.fill at settings.alpha, whose touch handler
// posts settings.eventName with a copy of each touch event (see the module headers).
engine::ObjRef make(const engine::GroupRef& group, double x, double y, double w, double h, const ZoneSettings& settings);
// The tap zone of an inputHelper group (helper): a zone as make() gives, put in helper's
// `proxy`, with the helper's methods sleep, wake, getPressed and destroy, and with keyboardEn
// the keys "w" and "up" acting on it (appleTVEn: the remote's "buttonZ" taps). `who` names the
// scheme in debug output. nullptr when the zone could not be made.
struct TapOptions {
  std::string eventName;
  engine::TableRef fill;
  double alpha = 0;
  bool debugEn = false, keyboardEn = false, appleTVEn = false;
  std::string who;
  bool trackPressed = false;
};
engine::ObjRef makeTapZone(const engine::GroupRef& helper, double x, double y, double w, double h, const TapOptions& o);
// Paints the zone white (a press with debugEn) or back in its fill.
void paint(const engine::ObjRef& zone, const engine::TableRef& fill);
void paintWhite(const engine::ObjRef& zone);
// Posts a key event under eventName: a deep copy without its name, the phase replaced.
void postKey(const std::string& eventName, const engine::TableRef& keyEvent, const char* phase);
// The inputHelper's finalize: removing the group runs its destroy while it is still there.
void destroyOnRemoval(const engine::GroupRef& helper);

// A scheme's module table: create(group, params), a first argument that is no group read as none.
engine::TableRef schemeTable(engine::GroupRef (*create)(const engine::GroupRef&, const engine::TableRef&));
// Registers modulePath as moduleTable(), also kept under name in the kit's easyInputs table.
bool registerScheme(const char* modulePath, const char* name, engine::TableRef (*moduleTable)());

}  // namespace zones
}  // namespace mirn::easyInputs
