// The instructions screen.
#include "scenes/instructions.h"

#include "engine/core/log.h"
#include "engine/ui/transition.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/variables.h"
#include "scenes/selectsong.h"
#include "scripts/busy.h"
#include "scripts/common.h"
#include "scripts/screens.h"
#include "scripts/zorvelAPI.h"

namespace zv::instructions {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

constexpr double kCheckMs = 1000;

struct State {
  screens::LayerSlot layers;
  ObjRef close, hotspot, cover, label;
  ObjRef message, retry;           // the failure notice, while it shows
  bool failedRequestHeld = false;  // a refused signed URL leaves the file's name held as outstanding
};
State& S() {
  static State s;
  return s;
}

bool onClose() {
  if (common()->get("noAccountMode").truthy())
    screens::goBack("scenes/login");
  else
    screens::goBack("scenes/selectsong");
  return true;
}

void setText(const ObjRef& label, const std::string& text) {
  if (auto t = std::dynamic_pointer_cast<engine::TextObject>(label); t && t->isValid()) t->setText(text);
}

void fadeAndRemove(const ObjRef& o, double ms) {
  if (!o || !o->isValid()) return;
  engine::transition::to(Value(o), Table::make({{"alpha", 0}, {"time", ms}, {"onComplete", Value(engine::fn([o] {
                                                  if (o->isValid()) engine::removeObject(o);
                                                }))}}));
}

// Every 1000 ms, at the end of a tween of a value the cover does not draw, until the file is
// here; the checks end with the cover.
void checkLater(std::weak_ptr<engine::DisplayObject> weak, std::string file) {
  auto cover = weak.lock();
  if (!cover || !cover->isValid()) return;
  cover->set("checkTick", 0);
  engine::transition::to(Value(cover), Table::make({{"checkTick", 1},
                                                    {"time", kCheckMs},
                                                    {"onComplete", Value(engine::fn([weak, file] {
                                                       auto c = weak.lock();
                                                       if (!c || !c->isValid()) return;
                                                       if (selectsong::inTemporary(file)) {
                                                         fadeAndRemove(S().label, 150);
                                                         fadeAndRemove(c, 250);
                                                         return;
                                                       }
                                                       checkLater(weak, file);
                                                     }))}}));
}

// A failed download would otherwise leave the cover up for good with nothing to say why. The
// notice lies on the cover, under the close button and the play hotspot, which stay usable.
// held: the failure was the signed-URL request's, whose name stays held as outstanding.
void downloadFailed(const std::string& file, bool held) {
  State& s = S();
  auto cover = s.cover;
  if (!cover || !cover->isValid() || s.retry) return;
  s.failedRequestHeld = held;
  setText(s.label, kFailedText);
  auto blocker = s.layers.layer("blocker");
  s.message = screens::label(blocker, kFailedMessage, mirn::centerX, mirn::centerY + 40, "", 24, mirn::_W_);
  std::weak_ptr<engine::DisplayObject> weak = cover;
  s.retry = mirn::ifc::presetPush(blocker, "zorvel_signup", mirn::centerX, mirn::centerY + 140, 385 * 0.8, 98 * 0.8,
                                  kTryAgain, Value(engine::fn([weak, file] {
                                    State& st = S();
                                    auto c = weak.lock();
                                    if (!c || !c->isValid() || !st.retry) return true;
                                    for (ObjRef* o : {&st.retry, &st.message}) {
                                      if (*o && (*o)->isValid()) engine::removeObject(*o);
                                      *o = nullptr;
                                    }
                                    setText(st.label, kLoadingText);
                                    // The failed request is over; a file that came after all, or
                                    // a request for it under way, is not asked for again.
                                    if (selectsong::inTemporary(file) ||
                                        (zorvelAPI::isOutstanding(file) && !st.failedRequestHeld))
                                      return true;
                                    zorvelAPI::clearDL(file);
                                    zorvelAPI::getPreSignedURL(Table::make({{"filename", file}, {"fileType", "song"}}));
                                    return true;
                                  })));
}

void buildCover(const std::string& file) {
  State& s = S();
  auto blocker = s.layers.layer("blocker");
  s.cover = mirn::display::newRect(blocker, mirn::centerX, mirn::centerY,
                                   Table::make({{"w", mirn::fullw}, {"h", mirn::fullh}, {"fill", mirn::_K_},
                                                {"alpha", 0.05}}));
  if (!s.cover) return;
  s.cover->setHitTestable(true);
  s.cover->addEventListener("touch", Value(engine::fn([] { return true; })));
  s.cover->addEventListener("tap", Value(engine::fn([] { return true; })));
  engine::transition::to(Value(s.cover), Table::make({{"alpha", 0.8}, {"time", 500}}));
  s.label = screens::label(blocker, kLoadingText, mirn::centerX, mirn::centerY, "", 50, mirn::_W_);

  // Failures of this file's download, heard through the cover so they end with it.
  s.cover->set("onDownloadedFile", Value(engine::fn([file](const Args& a) {
                 Value self = a.empty() ? Value() : a[0];
                 if (mirn::autoIgnore("onDownloadedFile", self)) return;
                 TableRef e = a.size() > 1 && a[1].isTable() ? a[1].table() : Table::make();
                 if (e->str("filename") == file && !e->flag("success")) downloadFailed(file, false);
               })));
  mirn::listen("onDownloadedFile", Value(s.cover));
  // A refused signed URL of this file (the event hands back the request's parameters); those of
  // other files, artist photos among them, are not this song's news.
  s.cover->set("onGetPreSignedURL", Value(engine::fn([file](const Args& a) {
                 Value self = a.empty() ? Value() : a[0];
                 if (mirn::autoIgnore("onGetPreSignedURL", self)) return;
                 TableRef e = a.size() > 1 && a[1].isTable() ? a[1].table() : Table::make();
                 TableRef asked = e->sub("rParams");
                 if (!e->flag("success") && asked && asked->get("filename").toString() == file)
                   downloadFailed(file, true);
               })));
  mirn::listen("onGetPreSignedURL", Value(s.cover));
  checkLater(s.cover, file);
}

void willShow(const TableRef& screen) {
  State& s = S();
  busy::hide();
  s.layers.rebuild(screens::viewOf(screen), {"background", "content", "icons", "blocker", "overlay"});
  s.cover = s.label = s.message = s.retry = nullptr;
  screens::coverBackdrop(s.layers.layer("background"), "images/game/instructions.png");
  auto overlay = s.layers.layer("overlay");
  s.close = screens::closeButton(overlay, onClose);
  s.hotspot = mirn::ifc::presetPush(overlay, "default_edgeless", mirn::centerX, mirn::bottom - 200, 278, 272, "",
                                    Value(engine::fn([] {
                                      screens::crossFadeTo("scenes/play");
                                      return true;
                                    })));

  Value fileV = common()->get("currentSongFileName");
  if (fileV.isString() && fileV.asString() == "none") {
    screens::goBack("scenes/login");
    return;
  }
  std::string file = fileV.isNil() ? "" : fileV.toString();
  // No song picked (no-account mode): nothing to wait for.
  if (file.empty() || selectsong::inTemporary(file)) return;
  buildCover(file);
}

screens::Methods methods() {
  screens::Methods m;
  m.willShow = [](const TableRef& screen, const TableRef&) { willShow(screen); };
  m.destroy = [](const TableRef&, const TableRef&) {
    S().layers.remove();
    S().close = S().hotspot = S().cover = S().label = S().message = S().retry = nullptr;
  };
  return m;
}

const bool registered = screens::registerScreen("scenes/instructions", methods);

}  // namespace

ObjRef closeButton() { return S().close; }
ObjRef playHotspot() { return S().hotspot; }
ObjRef cover() { return S().cover && S().cover->isValid() ? S().cover : nullptr; }
ObjRef coverLabel() { return S().label && S().label->isValid() ? S().label : nullptr; }
ObjRef retryButton() { return S().retry && S().retry->isValid() ? S().retry : nullptr; }
TableRef screen() { return screens::screenOf("scenes/instructions"); }

}  // namespace zv::instructions
