// The stand-alone game host for tests and benchmarks.
#include "game_runner.h"

#include <cmath>
#include <cstdio>

#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/physics/physics.h"
#include "mirn2/core/display/layers.h"
#include "mirn2/core/extensions/math.h"
#include "mirn2/core/math2d.h"
#include "mirn2/extras/persist.h"
#include "mirn2/loadMIRN.h"
#include "scripts/common.h"
#include "scripts/effects.h"
#include "scripts/game.h"

namespace zvtest {

using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
constexpr double kPi = 3.14159265358979323846;

// Each byte is XORed in before the multiply, so the result depends on the order of the bytes as
// well as their values. Callers must feed the state in a fixed order for two hashes to be
// comparable.
void mix(uint64_t& h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
}
// The closing bar marks where a text ends: without it "AB" then "C" would hash the same as "A"
// then "BC".
void mixText(uint64_t& h, const std::string& s) {
  mix(h, s.data(), s.size());
  mix(h, "|", 1);
}
void mixNumber(uint64_t& h, double d) {
  // Rounded to a thousandth so the hash speaks of positions, not of float noise.
  long long v = std::llround(d * 1000);
  mix(h, &v, sizeof v);
}
}  // namespace

GameRunner::GameRunner(const GameRunnerOptions& o) {
  // The kit is set up once; a later runner finds it initialised and skips the block, so the
  // listener is not stopped a second time.
  if (!mirn::initialised()) {
    mirn::init();
    // As at start-up: the kit's own sound manager leaves the game's sounds to scripts/effects.
    TableRef soundMgr = mirn::kit()->sub("soundMgr");
    Value stop = soundMgr ? soundMgr->get("stopListener") : Value();
    if (stop.isFunction()) stop();
  }
  TableRef c = zv::common();
  c->set("currentLyrics", o.lyrics);
  c->set("noAccountMode", o.noAccountMode);
  if (o.maxRows > 0) c->set("maxRows", o.maxRows);
  c->set("autoRemoveRule", o.autoRemoveRule);
  c->set("removeDuration", o.removeDuration);
  mirn::persist::set(zv::persisted::settingsFile, zv::persisted::soundEn, o.soundEn);
  if (o.effects) zv::effects::load();

  // A fresh game module (geometry, calculator, specials bag) and a fresh world for the seed.
  if (engine::moduleLoaded("scripts/game")) {
    // The old game is torn down while its module is still loaded; only then is the module dropped,
    // so that the require below builds it anew.
    zv::game::destroy();
    engine::unrequire("scripts/game");
  }
  engine::physics::stop();
  // Seeding comes before the module loads and before create, so random draws made in either step
  // follow from the seed.
  mirn::math::randomSeed(o.seed);
  engine::require("scripts/game");

  host_ = mirn::display::quickLayers(nullptr, {"background", "game", "overlay"});
  const auto& g = zv::game::geometry();
  engine::TextOptions t;
  t.text = o.lyrics;
  t.font = "pts55f.ttf";
  t.fontSize = 22;
  t.width = 560;
  t.align = "center";
  auto text = engine::newText(mirn::display::layer(host_, "overlay"), t);
  // Centred on the launcher, 40 above the midpoint between it and the fire line: with the line at
  // 595 and the launcher at 921.5 that is y = 718.25.
  text->setPosition(g.fireSpotX, (g.fireLineY + g.fireSpotY) / 2 - 40);
  text->setFillColor({1, 1, 1, 0.8f});
  lyric_ = text;

  zv::game::create(mirn::display::layer(host_, "game"), Table::make({{"debugEn", o.debugEn}}));
  zv::game::suspend();
  if (o.resume) zv::game::resume();
}

GameRunner::~GameRunner() {
  zv::game::destroy();
  if (host_ && host_->isValid()) engine::removeObject(host_);
}

void GameRunner::tap(double x, double y) { engine::input::tap(x, y); }

// atan2 gives 0 for rightwards and y grows downwards, so adding 90 makes 0 straight up, 90 right
// and 180 down. A target 100 right of and 100 above the launcher gives -45 + 90 = 45. Targets up
// and to the left come out negative.
int GameRunner::angleTowards(double x, double y) {
  const auto& g = zv::game::geometry();
  return static_cast<int>(std::lround(std::atan2(y - g.fireSpotY, x - g.fireSpotX) * 180 / kPi + 90));
}

void GameRunner::fireAngle(int angle) {
  const auto& g = zv::game::geometry();
  // The game rounds the angle up to whole degrees: aim half a degree short of it.
  mirn::math2d::Vec2 v = mirn::math2d::angle2Vector(angle - 0.5);
  double dist = 100;
  // Keeps an upward tap at least 10 below the fire line, since taps above the line do not fire.
  // Straight up from 921.5 with the line at 595 allows 316.5, so 100 stands. Level and downward
  // shots skip the division, which would blow up or turn negative.
  if (v.y < -1e-6) dist = std::min(100.0, (g.fireLineY + 10 - g.fireSpotY) / v.y);
  tap(g.fireSpotX + v.x * dist, g.fireSpotY + v.y * dist);
}

// Takes column before row, the reverse of block(). Returns false at once, without firing, when the
// place is empty, and false too when maxMs runs out first. It watches the block, not the rocket,
// so a hit by an earlier rocket also counts.
bool GameRunner::shoot(int column, int row, double maxMs) {
  ObjRef b = block(row, column);
  if (!b) return false;
  fireAngle(angleTowards(b->x(), b->y()));
  std::weak_ptr<engine::DisplayObject> weak = b;
  return engine::advanceUntil(
      [weak] {
        auto p = weak.lock();
        return !p || !p->isValid();
      },
      maxMs);
}

void GameRunner::advance(double ms) { engine::advance(ms); }
void GameRunner::frame() { engine::runFrame(); }

double GameRunner::score() const { return zv::common()->num("score"); }
int GameRunner::rowCount() const { return static_cast<int>(zv::game::blockRows()->length()); }

TableRef GameRunner::row(int index) const {
  Value r = zv::game::blockRows()->get(index);
  return r.isTable() ? r.table() : nullptr;
}

// Both indexes start at 1. Null means there is no such row, the row has no block list, or the
// block is gone.
ObjRef GameRunner::block(int rowIndex, int column) const {
  TableRef r = row(rowIndex);
  if (!r || !r->sub("blocks")) return nullptr;
  Value b = r->sub("blocks")->get(column);
  return b.isObject() ? b.obj() : nullptr;
}

// The order of the tests matters: a letter wins over the flags, and flash and bomb are named
// before the marker decides between blank and gem. STRAWBERRY with column 5 shot away reads "STRA
// BERRY", so column c is always at position c - 1.
std::string GameRunner::rowText(int index) const {
  std::string out;
  for (int c = 1; c <= zv::game::kColumns; ++c) {
    ObjRef b = block(index, c);
    if (!b) {
      out += ' ';
      continue;
    }
    Value letter = b->get("letter");
    if (letter.isString()) out += letter.asString();
    else if (b->get("isFlash").truthy()) out += 'F';
    else if (b->get("isBomb").truthy()) out += 'B';
    else if (!b->get("marker").isObject()) out += '_';
    else out += 'g';
  }
  return out;
}

int GameRunner::rocketCount() const {
  engine::GroupRef l = zv::game::layers();
  engine::GroupRef content = l ? mirn::display::layer(l, "content") : nullptr;
  int n = 0;
  if (content)
    for (const ObjRef& o : content->children())
      if (o->get("colliderName").toString() == "rocket" && o->isValid()) ++n;
  return n;
}

uint64_t GameRunner::stateHash() const {
  uint64_t h = 1469598103934665603ull;
  mixNumber(h, score());
  mixNumber(h, zv::game::curLyric());
  for (int r = 1; r <= rowCount(); ++r) {
    TableRef rec = row(r);
    // A row dealt from an empty word list has no lyric; the dash stands in for its word.
    mixText(h, rec->sub("lyric") ? rec->sub("lyric")->str("word") : "-");
    mixText(h, rec->str("completedWord"));
    mixText(h, rowText(r));
    // Empty places add no numbers here, but the row text above already holds a space for each, so
    // the gap still changes the hash.
    for (int c = 1; c <= zv::game::kColumns; ++c)
      if (ObjRef b = block(r, c)) {
        mixNumber(h, b->x());
        mixNumber(h, b->y());
        mixNumber(h, b->get("value").asNumber());
      }
  }
  // Rockets are mixed in child order. Without a game there are no layers and this part is skipped.
  engine::GroupRef l = zv::game::layers();
  if (engine::GroupRef content = l ? mirn::display::layer(l, "content") : nullptr)
    for (const ObjRef& o : content->children())
      if (o->get("colliderName").toString() == "rocket") {
        mixNumber(h, o->x());
        mixNumber(h, o->y());
      }
  return h;
}

}  // namespace zvtest
