// The instructions screen.
#include "scenes/instructions.h"

#include "engine/core/log.h"
#include "engine/ui/transition.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/extensions/string.h"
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
constexpr double kHotspotY = 200, kHotspotH = 272;  // the play hotspot: centred this far above bottom
constexpr double kRetryH = 98 * 0.8;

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

// The cover's label as "Loading Song..." (the system font, centred on the cover) or as the title
// of the failure notice (the game's bold face, above the message).
void labelAsLoading(const ObjRef& label) {
  auto t = std::dynamic_pointer_cast<engine::TextObject>(label);
  if (!t || !t->isValid()) return;
  t->setText(kLoadingText);
  t->setFont(engine::kSystemFont);
  t->setFontSize(kLoadingSize);
  t->setAnchorY(0.5);
  t->setPosition(mirn::centerX, mirn::centerY);
}
void labelAsNotice(const ObjRef& label, double topY) {
  auto t = std::dynamic_pointer_cast<engine::TextObject>(label);
  if (!t || !t->isValid()) return;
  t->setText(kFailedText);
  t->setFont(screens::fontB());
  t->setFontSize(kNoticeTitleSize);
  t->setAnchorY(0);
  t->setPosition(mirn::centerX, topY);
}

double heightOf(const ObjRef& o) { return o && o->isValid() ? o->contentBounds().yMax - o->contentBounds().yMin : 0; }

// The notice's message: the game's regular face, centred lines wrapped inside the cover, its
// top at y.
ObjRef noticeMessage(const engine::GroupRef& group, const std::string& text, double y) {
  engine::TextOptions o;
  o.text = text;
  o.font = screens::fontN();
  o.fontSize = kNoticeMessageSize;
  o.width = std::min(mirn::fullw - 2 * kNoticeMargin, kNoticeMaxWidth);
  o.align = "center";
  auto t = engine::newText(group, o);
  if (!t) return nullptr;
  t->setAnchorY(0);
  t->setPosition(mirn::centerX, y);
  t->setFillColor({1, 1, 1, 1});
  return t;
}

void removeNotice() {
  State& s = S();
  for (ObjRef* o : {&s.retry, &s.message}) {
    if (*o && (*o)->isValid()) engine::removeObject(*o);
    *o = nullptr;
  }
}

// A failed download would otherwise leave the cover up for good with nothing to say why. The
// notice lies on the cover, under the close button and the play hotspot, which stay usable:
// its title, then (a gap below) the message, then Try Again when asking again can help.
// held: the failure was the signed-URL request's, whose name stays held as outstanding.
void showNotice(const std::string& file, bool held, const std::string& message, bool withRetry) {
  State& s = S();
  auto cover = s.cover;
  if (!cover || !cover->isValid() || s.message) return;
  s.failedRequestHeld = held;
  auto blocker = s.layers.layer("blocker");
  labelAsNotice(s.label, 0);
  s.message = noticeMessage(blocker, message, 0);
  // The block (title, message, Try Again) is centred on the cover, and raised where it would
  // reach the play hotspot, which lies above the cover and takes the touches there.
  const double retryH = withRetry ? kRetryH : 0;
  const double height = heightOf(s.label) + kNoticeGap + heightOf(s.message) + (withRetry ? kNoticeGap + retryH : 0);
  const double hotspotTop = mirn::bottom - kHotspotY - kHotspotH / 2;
  double y = std::min(mirn::centerY - height / 2, hotspotTop - kNoticeGap - height);
  labelAsNotice(s.label, y);
  y += heightOf(s.label) + kNoticeGap;
  if (s.message) s.message->setY(y);
  y += heightOf(s.message) + kNoticeGap;
  if (!withRetry) return;
  std::weak_ptr<engine::DisplayObject> weak = cover;
  s.retry = mirn::ifc::presetPush(blocker, "zorvel_signup", mirn::centerX, y + retryH / 2, 385 * 0.8, retryH, kTryAgain, Value(engine::fn([weak, file] {
                                    State& st = S();
                                    auto c = weak.lock();
                                    if (!c || !c->isValid() || !st.retry) return true;
                                    removeNotice();
                                    labelAsLoading(st.label);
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

void downloadFailed(const std::string& file, bool held) { showNotice(file, held, kFailedMessage, true); }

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
  s.label = screens::label(blocker, kLoadingText, mirn::centerX, mirn::centerY, "", kLoadingSize, mirn::_W_);
  if (file.empty()) return;  // nothing will arrive to wait for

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
  s.hotspot = mirn::ifc::presetPush(overlay, "default_edgeless", mirn::centerX, mirn::bottom - kHotspotY, 278, kHotspotH, "",
                                    Value(engine::fn([] {
                                      screens::crossFadeTo("scenes/play");
                                      return true;
                                    })));

  Value fileV = common()->get("currentSongFileName");
  if (fileV.isString() && fileV.asString() == "none") {
    screens::goBack("scenes/login");
    return;
  }
  // No song picked (no-account mode): nothing to wait for.
  if (fileV.isNil()) return;
  std::string file = mirn::str::trim(fileV.toString());
  if (file.empty()) {
    // A song whose details name no file can never be loaded: said at once, with nothing to retry.
    buildCover("");
    showNotice("", false, kNoFileMessage, false);
    return;
  }
  if (selectsong::inTemporary(file)) return;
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
ObjRef coverMessage() { return S().message && S().message->isValid() ? S().message : nullptr; }
ObjRef retryButton() { return S().retry && S().retry->isValid() ? S().retry : nullptr; }
TableRef screen() { return screens::screenOf("scenes/instructions"); }

}  // namespace zv::instructions
