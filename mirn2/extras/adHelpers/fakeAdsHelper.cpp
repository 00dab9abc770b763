// The fake ad screens: grey trays with black text in the system font.
#include "mirn2/extras/adHelpers/fakeAdsHelper.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/misc.h"
#include "mirn2/loadMIRN.h"
#include "mirn2/core/extensions/timer.h"

namespace mirn::fakeAdsHelper {

using engine::Args;
using engine::GroupRef;
using engine::Table;

namespace {

constexpr double kFontSize = 28;
constexpr int kLayer = 1;  // above the app's own objects, below the engine's alerts

// One slot for each kind of screen. The static instance outlives the timers that hold pointers to
// these slots.
struct State {
  GroupRef banner, interstitial, rewarded;
  double topInset = 0;  // read when the module loads
};

State& S() {
  static State s;
  return s;
}

void drop(GroupRef& g) {
  // The group may already have been removed from the display elsewhere, so it is tested before
  // removeSelf; the slot is emptied either way.
  if (g && g->isValid()) g->removeSelf();
  g = nullptr;
}

const engine::Color kGrey{0.5, 0.5, 0.5, 1};
const engine::Color kBlack{0, 0, 0, 1};

// A tray group centred at (x, y), w by h, whose touches and taps stop on it (onTap, when given,
// sees the taps first and must answer true itself).
GroupRef newTray(double x, double y, double w, double h, Value onTap = Value()) {
  auto g = engine::newGroup();
  // Drawn around the group's origin, so positions inside a tray are offsets from its centre.
  auto back = engine::newRect(g, 0, 0, w, h);
  back->setFillColor(kGrey);
  // Answering true marks the touch as handled and keeps it from the objects beneath.
  back->addEventListener("touch", Value(engine::fn([] { return true; })));
  back->addEventListener("tap", onTap.isNil() ? Value(engine::fn([] { return true; })) : onTap);
  g->setPosition(x, y);
  engine::keepOnTop(g, kLayer);
  return g;
}

// A black line of text centred at (0, y) in the tray, scaled down to fit maxWidth.
void addLine(const GroupRef& g, const std::string& text, double y, double size, double maxWidth, bool bold = false) {
  engine::TextOptions o;
  o.text = text;
  o.font = bold ? engine::kSystemFontBold : engine::kSystemFont;
  o.fontSize = size;
  auto t = engine::newText(g, o);
  t->setFillColor(kBlack);
  t->setPosition(0, y);
  // A maxWidth of 0 means no limit. Text 800 wide with a limit of 620 is scaled by 0.775 in both
  // directions; narrower text keeps its size.
  if (maxWidth > 0 && t->width() > maxWidth) {
    double s = maxWidth / t->width();
    t->scale(s, s);
  }
}

// Returns the centre of the tray, not its top edge, hence the half heights.
double bannerY(const Value& position, double height) {
  if (position.isNil()) return bottom - height / 2;
  double n;
  // Tested before the words, so that "100" counts as a number. With a height of 72, 100 gives a
  // centre at 136.
  if (position.isNumber() || (position.isString() && engine::textToNumber(position.asString(), n)))
    return position.asNumber() + height / 2;
  const std::string& p = position.asString();
  // The inset moves the tray below the unsafe area at the top of the screen.
  if (p == "top") return top + S().topInset + height / 2;
  if (p == "center") return centerY;
  if (p == "bottom") return bottom - height / 2;
  // A word not listed above puts the centre at y 0.
  return 0;
}

std::string text(const Value& v) { return v.isString() ? v.asString() : v.toString(); }

// A full-screen tray that a double tap closes; then `after` runs once.
GroupRef fullScreen(const std::string& title, const Value& id, const Value& placement, std::function<void()> after,
                    GroupRef* slot) {
  double w = fullw, h = fullh;
  // Shared with the tap handler, so that further taps during the short delay before removal do not
  // close the screen, and run `after`, a second time.
  auto closing = std::make_shared<bool>(false);
  // The handler is made before the group exists, so the group is filled in afterwards. The
  // reference is weak because the group owns the handler, and a strong one would keep both alive
  // for good.
  auto holder = std::make_shared<std::weak_ptr<engine::Group>>();
  Value onTap(engine::fn([closing, holder, after, slot](const Args& a) {
    TableRef e = arg(a, 0).table();
    // Single taps are swallowed as well: the handler answers true on each path.
    if (*closing || !e || e->num("numTaps") < 2) return true;
    *closing = true;
    std::weak_ptr<engine::Group> weak = *holder;
    // Removal waits for a timer, so the group is not destroyed while its own tap event is still
    // being handled.
    mirn::timer::performWithDelay(1, [weak, after, slot] {
      if (auto gg = weak.lock()) {
        // A newer screen of the same kind may have taken the slot meanwhile; it must then stay
        // there.
        if (*slot == gg) *slot = nullptr;
        if (gg->isValid()) gg->removeSelf();
      }
      // Outside the test above, so it still runs when the group has gone before the timer fires.
      if (after) after();
    });
    return true;
  }));
  auto g = newTray(centerX, centerY, w, h, onTap);
  *holder = g;
  // Measured from the centre: with h 960 this line sits at -420, 60 below the top edge. The limit
  // 0 leaves it unscaled.
  addLine(g, "(DOUBLE-TAP TO CLOSE)", -h / 2 + 60, kFontSize, 0, true);
  addLine(g, title, -40, kFontSize, w - 20);
  if (!id.isNil()) addLine(g, "id: " + text(id), 10, kFontSize, w - 20);
  if (!placement.isNil()) addLine(g, "placement: " + text(placement), 60, kFontSize, w - 20);
  return g;
}

}  // namespace

void showBanner(const std::string& provider, const Value& id, const Value& position, const Value& placement,
                double height, double width) {
  engine::logLine("in fake showBanner");
  auto& s = S();
  drop(s.banner);
  // A width of 0 or less means the full visible width.
  double w = width > 0 ? width : fullw;
  auto g = newTray(centerX, bannerY(position, height), w, height);
  std::string title = "FAKE " + provider + " BANNER ";
  if (id.isNil()) {
    addLine(g, title, 0, kFontSize, w - 20);
  } else if (placement.isNil()) {
    // For a height of 72 the title sits at -18 and the id at 18.
    addLine(g, title, -height / 4, kFontSize, w - 20);
    addLine(g, "id: " + text(id), height / 4, kFontSize, w - 20);
  } else {
    addLine(g, title, -height / 4, kFontSize, w - 20);
    // Two half-size lines share the lower half: at height 72 they sit at 11 and 25, each 14 in
    // size.
    addLine(g, "id: " + text(id), height / 4 - kFontSize / 4, kFontSize / 2, w - 20);
    addLine(g, "placement: " + text(placement), height / 4 + kFontSize / 4, kFontSize / 2, w - 20);
  }
  s.banner = g;
}

void hideBanner() { drop(S().banner); }

void showInterstitial(const std::string& provider, const Value& id, const Value& onComplete, const Value& placement) {
  // Checked before drop, so a refused call leaves the present screen standing.
  if (!onComplete.isFunction()) {
    engine::logLine("fakeAdsHelper: showInterstitial needs an onComplete function; nothing shown");
    return;
  }
  auto& s = S();
  // A screen replaced here before its double tap never runs its onComplete.
  drop(s.interstitial);
  s.interstitial = fullScreen("FAKE " + provider + " INTERSTITIAL ", id, placement, [onComplete] { onComplete.call(); },
                              &s.interstitial);
}

void showRewarded(const std::string& provider, const Value& id, const Value& onSuccess, const Value& onFailure,
                  const Value& placement) {
  auto& s = S();
  drop(s.rewarded);
  // Runs once the fake video is closed and asks which outcome to play.
  auto choose = [onSuccess, onFailure] {
    auto action = [](const Value& f) -> std::function<void()> {
      // A missing callback gives an empty action, so both buttons are offered regardless.
      if (!f.isFunction()) return nullptr;
      return [f] { f.call(); };
    };
    misc::easyAlert("Select Rewarded Reponse", "Which rewardeded video response do you want to simulate?",
                    {{"Failure", action(onFailure)}, {"Success", action(onSuccess)}});
  };
  s.rewarded = fullScreen("FAKE " + provider + " REWARDED VIDEO ", id, placement, choose, &s.rewarded);
}

GroupRef banner() { return S().banner; }
GroupRef interstitial() { return S().interstitial; }
GroupRef rewarded() { return S().rewarded; }

void reset() {
  auto& s = S();
  drop(s.banner);
  drop(s.interstitial);
  drop(s.rewarded);
  s.topInset = engine::screen().safeTop;
}

TableRef moduleTable() {
  auto t = Table::make();
  // The provider is the text of any value as the script layer prints it (nil: "nil").
  bind::add(t, {
      {"showBanner", bind::fn([](const bind::Printed& provider, const Value& id, const Value& position,
                                 const Value& placement, double height, double width) {
         // From scripts, a height left out is kBannerHeight and a width left out is 0, the full
         // width.
         showBanner(provider, id, position, placement, height, width);
       }, kBannerHeight, 0.0)},
      {"hideBanner", bind::fn(hideBanner)},
      {"showInterstitial", bind::fn([](const bind::Printed& provider, const Value& id, const Value& onComplete,
                                       const Value& placement) { showInterstitial(provider, id, onComplete, placement); })},
      {"showRewarded", bind::fn([](const bind::Printed& provider, const Value& id, const Value& onSuccess,
                                   const Value& onFailure, const Value& placement) {
         showRewarded(provider, id, onSuccess, onFailure, placement);
       })},
  });
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/adHelpers/fakeAdsHelper", [] {
  // Until the module is loaded the inset is 0, so it is read before the table can be used.
  S().topInset = engine::screen().safeTop;
  TableRef t = moduleTable();
  kit()->set("fakeAdsHelper", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::fakeAdsHelper
