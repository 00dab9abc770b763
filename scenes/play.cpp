// The play screen.
#include "scenes/play.h"

#include "engine/platform/audio.h"
#include "engine/core/log.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/persist.h"
#include "scripts/busy.h"
#include "scripts/common.h"
#include "scripts/game.h"
#include "scripts/screens.h"
#include "scripts/zorvelAPI.h"

namespace zv::play {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// The handles are cleared in the screen's destroy step, but `listening` stays true, because the
// "onSongComplete" listener outlives the screen's layers.
struct State {
  screens::LayerSlot layers;
  engine::ObjRef close, mute;
  bool listening = false;
};
State& S() {
  static State s;
  return s;
}

bool soundOn() { return mirn::persist::get(persisted::settingsFile, persisted::soundEn).truthy(); }
void applyVolume() { engine::audio::setVolume(soundOn() ? 1 : 0); }

// No-account mode is tested first, so it wins over the debug flag. With only the debug flag on,
// closing takes the same path as the end of a song.
bool onClose() {
  auto c = common();
  if (c->get("noAccountMode").truthy())
    screens::goBack("scenes/login");
  else if (c->get("debug_onBackFakesOnGameOver").truthy())
    onGameOver();
  else
    screens::goBack("scenes/selectsong");
  return false;
}

void create(const TableRef& screen) {
  State& s = S();
  auto layers = s.layers.rebuild(screens::viewOf(screen), {"background", "game", "overlay"});
  auto overlay = s.layers.layer("overlay");
  s.close = screens::closeButton(overlay, onClose);

  Value onMute = Value(engine::fn([](const Args& a) {
    auto btn = a.empty() ? nullptr : mirn::ifc::asGroup(a[0].get("target"));
    // A pressed toggle means muted, so `soundEn` stores the opposite: pressed saves false and the
    // volume becomes 0. Without a target group `muted` is false, which saves sound as on.
    bool muted = btn && mirn::ifc::pressed(btn);
    mirn::persist::set(persisted::settingsFile, persisted::soundEn, !muted);
    applyVolume();
    return true;
  }));
  s.mute = mirn::ifc::presetToggle(overlay, "zorvel_mute", mirn::right - 40 - screens::backBInset(),
                                   screens::cornerY(), 80, 80, "", onMute);
  applyVolume();
  // The saved setting outlives the button, so a newly built toggle has to be matched to it when
  // the sound was left off.
  if (s.mute && !soundOn()) mirn::ifc::toggle(mirn::ifc::asGroup(Value(s.mute)), true);
  if (s.mute && common()->get("noAccountMode").truthy()) s.mute->setVisible(false);
}

// Needs the "game" layer that create builds. `inPlay` is set last; until then onGameOver returns
// at once, even if the game calls it.
void willShow() {
  busy::hide();
  game::create(S().layers.layer("game"),
               Table::make({{"onGameOver", Value(engine::fn([] { onGameOver(); }))}}));
  game::suspend();
  common()->set("inPlay", true);
}

void didShow() {
  game::resume();
  auto c = common();
  Value start = c->get("playMusicFunc");
  // Cleared before the call and before the no-account return, so armed music is used at most once
  // and is not left for a later showing.
  c->set("playMusicFunc", Value());
  // Music armed before a skipped log-in belongs to the account, not to this game.
  if (c->get("noAccountMode").truthy()) return;
  if (start.isFunction()) start();
}

screens::Methods methods() {
  screens::Methods m;
  m.create = [](const TableRef& screen, const TableRef&) {
    // create can run again after destroy; a second listener would run onGameOver twice for one
    // song end.
    if (!S().listening) {
      S().listening = true;
      mirn::listen("onSongComplete", Value(engine::fn([] { onGameOver(); })));
    }
    create(screen);
  };
  m.willShow = [](const TableRef&, const TableRef&) { willShow(); };
  m.didShow = [](const TableRef&, const TableRef&) { didShow(); };
  m.willHide = [](const TableRef&, const TableRef&) {
    game::suspend();
    // From here a late song end is ignored by onGameOver.
    common()->set("inPlay", false);
  };
  m.didHide = [](const TableRef&, const TableRef&) { game::destroy(); };
  m.destroy = [](const TableRef&, const TableRef&) {
    game::destroy();
    S().layers.remove();
    S().close = nullptr;
    S().mute = nullptr;
  };
  return m;
}

const bool registered = screens::registerScreen("scenes/play", methods);

}  // namespace

void onGameOver() {
  auto c = common();
  if (!c->get("inPlay").truthy()) return;
  if (c->get("ignoreOnSongComplete").truthy()) return;
  // Without an account there is nobody to post a score for.
  if (c->get("serverWorksEn").truthy() && !c->get("noAccountMode").truthy()) {
    // Set before the request goes out. The song list uses 1 for a leaderboard opened from its
    // icon; 2 marks one that follows a game.
    c->set("leaderBoardResponseMode", 2);
    busy::show();
    // A missing song id or score is sent as 0, while `gameID` goes as it stands.
    zorvelAPI::postGameScore(Table::make({{"songID", c->get("curSongID").isNil() ? Value(0) : c->get("curSongID")},
                                          {"gameID", c->get("gameID")},
                                          {"score", c->get("score").isNil() ? Value(0) : c->get("score")}}));
  } else {
    screens::goBack("scenes/gameover");
  }
}

TableRef screen() { return screens::screenOf("scenes/play"); }
engine::ObjRef closeButton() { return S().close; }
engine::ObjRef muteButton() { return S().mute; }

}  // namespace zv::play
