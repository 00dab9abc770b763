// Android helpers: key listeners on the runtime dispatcher and the system-UI visibility mode.
#include "mirn2/extras/android.h"

#include "engine/ui/alert.h"
#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::android {

using engine::Args;
using engine::arg;
using engine::Table;
using engine::Value;

namespace {
// The two listeners below split on this test: the back-key one leaves these keys to the system,
// the volume one runs callbacks for nothing else.
bool isVolume(const std::string& k) { return k == "volumeUp" || k == "volumeDown"; }
std::string keyOf(const Args& a) { return arg(a, 0).get("keyName").toString(); }
}  // namespace

void captureBackButton(const Value& noCB, const Value& yesCB) {
  if (!onAndroid) return;
  // The listener outlives this call, so both callbacks are captured by value. Each call registers
  // one more listener and nothing here takes one off.
  engine::runtime().add("key", Value(engine::fn([noCB, yesCB](const Args& a) {
                          std::string k = keyOf(a);
                          if (isVolume(k)) return false;
                          // Only the down phase opens the alert, so one press asks once; the
                          // matching up event is still claimed by the return below.
                          if (k == "back" && arg(a, 0).get("phase").toString() == "down") {
                            engine::alert::showAlert("EXIT", "ARE YOU SURE?", {"NO", "YES"},
                                                     [noCB, yesCB](int index) {
                                                       // Indexes count from 1 in the order of the labels: 1
                                                       // is NO, 2 is YES, and another index does nothing.
                                                       if (index == 1 && noCB.isFunction()) noCB.call();
                                                       if (index == 2) {
                                                         // yesCB runs before the exit request, so it can
                                                         // still store what the app needs.
                                                         if (yesCB.isFunction()) yesCB.call();
                                                         engine::requestExit();
                                                       }
                                                     });
                          }
                          return true;
                        })));
}

void captureVolumeButtons(bool block, const Value& volUp, const Value& volDown) {
  if (!onAndroid) return;
  engine::runtime().add("key", Value(engine::fn([block, volUp, volDown](const Args& a) {
                          std::string k = keyOf(a);
                          if (!isVolume(k)) return true;
                          const Value& cb = k == "volumeUp" ? volUp : volDown;
                          // The callback gets the event itself, so it can tell down from up; one
                          // that ignores the phase runs twice per press.
                          if (cb.isFunction()) cb.call({arg(a, 0)});
                          return block;
                        })));
}

void easyAndroidUIVisibility(const std::string& profile) {
  if (!onAndroid) return;
  // Three characters are enough for the comparison: "4.4.2" gives 4.4 and keeps the profile,
  // "4.1.2" gives 4.1 and falls to lowProfile, "10" stays 10.
  std::string head = engine::device().platformVersion.substr(0, 3);
  double v = 0;
  if (!engine::textToNumber(head, v)) {
    engine::logLine("android: platform version '" + engine::device().platformVersion +
                    "' is not a number; taking it as 4.4 or newer");
    v = 4.4;
  }
  engine::setSystemUiVisibility(v >= 4.4 ? profile : "lowProfile");
}

namespace {
// The defaults are repeated in this table because a function pointer does not carry C++ default
// arguments.
const bool reg = engine::registerModule("mirn2/extras/android", [] {
  auto t = Table::make();
  // Called on the table or plainly: a leading table argument is the module itself.
  bind::add(t, {
      {"captureBackButton", bind::onTableOrPlain(captureBackButton)},
      {"captureVolumeButtons", bind::onTableOrPlain(captureVolumeButtons, true, Value(), Value())},
      {"easyAndroidUIVisibility", bind::onTableOrPlain(easyAndroidUIVisibility, kUIProfile)},
  });
  kit()->set("android", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::android
