// The word-shooting game.
#include "scripts/game.h"

#include <algorithm>
#include <cctype>

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/physics/physics.h"
#include "engine/platform/system.h"
#include "engine/ui/transition.h"
#include "mirn2/core/cc.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/display/layers.h"
#include "mirn2/core/extensions/math.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/math2d.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/easyInputs/oneTouch.h"
#include "mirn2/extras/misc.h"
#include "mirn2/extras/shuffleBag.h"
#include "mirn2/loadMIRN.h"
#include "scripts/common.h"
#include "scripts/screens.h"
#include "scripts/zorvelAPI.h"
#include "mirn2/core/extensions/timer.h"

namespace zv::game {

using engine::Args;
using engine::GroupRef;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Runs a word-shooting game: rockets leave a fixed spot and hit rows of blocks that hold a word's
// letters and special items. create clears any earlier game, raises the running flag, makes the
// word list and then the layers and rows. A tap goes from onOneTouch to fireRocket, a hit to
// destroyBlock, which scores and may clear the row through destroyRow; that queues drawRow for the
// next frame. gameLogic also drops row 1 by time. The shared flags gameIsRunning and gameIsPaused
// gate these steps, and a new game stays paused until resume.
constexpr double kRocketW = 67, kRocketH = 195, kRocketScale = 0.35;
constexpr double kRocketLifeMs = 5000;

struct State {
  Geometry geo;
  double scoreBoxY = 0;
  TableRef calc;
  TableRef bag;
  GroupRef layers;
  // Rows in slot order: entry 1 is the lowest on the screen, and a row's place here decides its
  // height.
  TableRef blockRows = Table::make();
  TableRef lyrics = Table::make();
  int curLyric = 1;
  double lastRemoval = 0;
  ObjRef scoreLabel;
  ObjRef aimLine;
  bool debugEn = false;
};

State& S() {
  static State s;
  return s;
}

TableRef C() { return zv::common(); }
bool running() { return C()->flag("gameIsRunning"); }
bool paused() { return C()->flag("gameIsPaused"); }

void ensureLoaded() { engine::require("scripts/game"); }

// ---- module load -----------------------------------------------------------------------------
void computeGeometry(State& s) {
  Geometry& g = s.geo;
  g.fireSpotX = mirn::centerX;
  g.fireSpotY = mirn::bottom - (g.fireSpotSize / 2 + 10);
  g.fireLineY = mirn::bottom - 365;
  for (int c = 1; c <= kColumns; ++c) g.columnX[c] = mirn::centerX - 283.5 + (c - 1) * (kBlockW + 5);
  for (int i = 1; i <= kSlots; ++i) g.rowY[i] = g.fireLineY - 330 - (i - 1) * (kBlockH + 5);
  // Short screens: the rows move down so the fifth slot clears the score box.
  double limit = mirn::top + 130;
  if (g.rowY[5] < limit) {
    // Shifting the slots by the same amount keeps their spacing: if the limit is 130 and slot 5
    // would be at 110, each slot moves down 20.
    double d = limit - g.rowY[5];
    for (int i = 1; i <= kSlots; ++i) g.rowY[i] += d;
  }
  const auto& scr = engine::screen();
  double inset = scr.safeTop;
  // With a safe inset of 44 the box is 64 below the top; without one and with backBInset 20 it is
  // 60 below.
  s.scoreBoxY = inset > 0 ? mirn::top + inset + 20 : mirn::top + C()->num("backBInset", 20) + 40;
}

TableRef buildBag() {
  mirn::shuffleBag::Bag bag;
  for (int i = 1; i <= 15; ++i) {
    // Three flashes (i = 5, 10, 15) against fifteen of each other special, 63 entries in all.
    if (i % 5 == 0) bag.insert(Value(specials::flash));
    bag.insert(Value(specials::bomb));
    bag.insert(Value(specials::diamond1));
    bag.insert(Value(specials::diamond2));
    bag.insert(Value(specials::coin));
  }
  bag.shuffle();
  return bag.table();
}

void loadModule() {
  engine::require("mirn2/core/variables");
  S() = State{};
  State& s = S();
  computeGeometry(s);
  mirn::cc::Calculator calc;
  calc.addNames({"rocket", "block"});
  calc.collidesWith("rocket", {"block"});
  s.calc = calc.table();
  s.bag = buildBag();
  engine::physics::start();
  // Without gravity a rocket keeps the straight course it was fired on.
  engine::physics::setGravity(0, 0);
}

// ---- kit pieces ------------------------------------------------------------------------------
ObjRef label(const GroupRef& group, const std::string& text, double x, double y, double size, const TableRef& color) {
  return screens::label(group, text, x, y, screens::fontN(), size, color);
}

void shake(const GroupRef& group) {
  std::weak_ptr<engine::DisplayObject> weak = group;
  // The group may be gone when the shake ends, so it is held weakly and put back at 0, 0 only if
  // still valid.
  mirn::misc::easyShake(group, 50, 1000, std::nullopt, Value(engine::fn([weak] {
                          if (auto g = weak.lock(); g && g->isValid()) g->setPosition(0, 0);
                        })));
}

void post(const char* sound) { mirn::post("onSound", Table::make({{"sound", sound}})); }

// Null between games, when no layers exist, so drawRow and fireRocket return early then.
GroupRef layer(const char* name) { return S().layers ? mirn::display::layer(S().layers, name) : nullptr; }

// ---- rows ------------------------------------------------------------------------------------
int rowIndexOf(const TableRef& row) {
  // Compares by identity, not content, since two rows can hold the same word. A row no longer
  // listed gives 0, which destroyRow ignores.
  const auto& rows = S().blockRows->listPart();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].isTable() && rows[i].table() == row) return static_cast<int>(i) + 1;
  return 0;
}

// Takes a block and its marker off the screen; the block forgets its row so no cycle outlives it.
void removeBlock(const ObjRef& block) {
  if (!block) return;
  // The marker is a separate object on the layer, not a child of the block, so it needs its own
  // removal.
  Value marker = block->get("marker");
  if (marker.isObject() && marker.obj()) engine::removeObject(marker.obj());
  block->fields()->set("marker", Value());
  block->fields()->set("row", Value());
  if (block->isValid()) engine::removeObject(block);
}

// Puts blocks and markers at the height of their row's present place. After row 1 goes, the old
// row 2 is entry 1 and drops to rowY[1].
void settleRows() {
  if (!running() || paused()) return;
  const State& s = S();
  const auto& rows = s.blockRows->listPart();
  for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(kSlots); ++i) {
    double y = s.geo.rowY[i + 1];
    TableRef blocks = rows[i].table()->sub("blocks");
    if (!blocks) continue;
    blocks->each([&](const Value&, const Value& b) {
      if (!b.isObject()) return;
      b.obj()->setY(y);
      Value m = b.obj()->get("marker");
      if (m.isObject()) m.obj()->setY(y);
    });
  }
}

void drawRow();

// Removes the row at a 1-based index and scores what is left in it by a multiplier: 1 adds the
// block values, -1 takes them away, 0 adds nothing, and nil skips scoring. An index out of range
// is ignored.
void destroyRow(int index, const Value& reward) {
  if (!running() || paused()) return;
  State& s = S();
  if (index < 1 || index > static_cast<int>(s.blockRows->length())) return;
  TableRef row = s.blockRows->get(index).table();
  TableRef blocks = row->sub("blocks");
  if (blocks) {
    for (int c = 1; c <= kColumns; ++c) {
      Value b = blocks->get(c);
      if (!b.isObject()) continue;
      if (!reward.isNil()) incrScore(Value(b.obj()->get("value").asNumber() * reward.asNumber()));
      removeBlock(b.obj());
    }
    blocks->clear();
  }
  s.blockRows->remove(static_cast<size_t>(index));
  // This can run inside a rocket's collision event, through destroyBlock, so the new row and its
  // physics bodies wait for the next frame.
  mirn::nextFrame(std::function<void()>([] { drawRow(); }));
}

// Handles one hit, in a fixed order: the block leaves its row's map, then the word, the special or
// the plain sound is dealt with, and its own points come last. The row and its map are held in
// locals, because removeBlock clears the block's link to them before the final check for an empty
// row.
void destroyBlock(const ObjRef& block) {
  if (!block || !block->isValid() || block->get("destroyed").truthy()) return;
  Value rowV = block->get("row");
  if (!rowV.isTable()) return;
  // Set before the scoring starts, so a second hit on the same block returns at the top.
  block->fields()->set("destroyed", true);
  TableRef row = rowV.table();
  TableRef blocks = row->sub("blocks");
  bool sounded = false, rowGone = false;

  // 1. Off the row's map, so the row's reward never counts this block twice.
  if (blocks) blocks->set(block->get("blockIndex"), Value());

  // 2. Letters spell the word; completing it clears the row.
  Value letter = block->get("letter");
  if (letter.isString()) {
    // Letters are kept in the order they are shot. For CAT, shots C, A, T earn the bonus; T, A, C
    // give TAC, which also has length 3 and clears the row, but without the bonus. For ALL the two
    // Ls can be hit in either order.
    std::string done = row->str("completedWord") + letter.asString();
    row->set("completedWord", done);
    TableRef lyric = row->sub("lyric");
    if (lyric && static_cast<double>(done.size()) == lyric->num("len", -1)) {
      if (done == lyric->str("word")) {
        incrScore(Value(kInOrderBonus));
        post("perfect");
        sounded = true;
      } else if (blocks && !blocks->empty()) {
        post("gate");
        sounded = true;
      }
      destroyRow(rowIndexOf(row), Value(1));
      rowGone = true;
    }
  }

  // 3. Specials.
  if (block->get("isFlash").truthy()) {
    post("flash");
    sounded = true;
    destroyRow(rowIndexOf(row), Value(1));
    rowGone = true;
  } else if (block->get("isBomb").truthy()) {
    post("bomb");
    sounded = true;
    if (GroupRef g = S().layers) {
      // A shake still running from an earlier bomb is cancelled and the group put back first, so
      // the new one starts from 0, 0.
      engine::transition::cancel(Value(g));
      g->setPosition(0, 0);
      shake(g);
    }
    // Three letters and a coin left in the row cost 3 x 1 + 3 = 6 points, as far as the score
    // allows.
    destroyRow(rowIndexOf(row), Value(-1));
    rowGone = true;
  } else if (!sounded) {
    double v = block->get("value").asNumber();
    if (v == 1) post("click");
    else if (v == 3) post("coin");
  }

  // 4. The block's own points, then it goes.
  incrScore(block->get("value"));
  block->set("value", 0);
  removeBlock(block);

  // 5. A row emptied shot by shot goes without reward.
  if (!rowGone && blocks && blocks->empty()) destroyRow(rowIndexOf(row), Value(0));
}

ObjRef newBlockAt(const GroupRef& blocksLayer, const TableRef& row, int column, double y) {
  const State& s = S();
  // A sensor reports the contact without pushing the rocket away, and a kinematic body is not
  // moved by forces.
  auto body = Table::make({{"calculator", Value(s.calc)},
                           {"colliderName", "block"},
                           {"bodyType", "kinematic"},
                           {"isSensor", true},
                           {"isSleepingAllowed", false}});
  ObjRef b = mirn::display::newImageRect(blocksLayer, s.geo.columnX[column], y, "images/game/rounded.png",
                                         Table::make({{"w", kBlockW}, {"h", kBlockH}}), body);
  if (!b) return nullptr;
  // Block and row now point at each other; removeBlock and destroy undo this link, or neither
  // would be freed.
  b->set("row", Value(row));
  b->set("value", 0);
  b->set("blockIndex", column);
  return b;
}

// The row's ten places: the word's first letters, with fill entries put in random places.
std::vector<std::string> layoutRow(const std::string& word) {
  std::vector<std::string> list;
  for (size_t i = 0; i < word.size() && i < static_cast<size_t>(kColumns); ++i) list.emplace_back(1, word[i]);
  mirn::shuffleBag::Bag bag(S().bag);
  bool hadBomb = false, hadFlash = false;
  // Fill is only ever inserted, so the letters keep their order. The bag is drawn from at k = 0,
  // 3, 6 and so on, and the other entries are blank: a 4-letter word leaves 6 places, of which at
  // most 2 are specials.
  for (int k = 0; list.size() < static_cast<size_t>(kColumns); ++k) {
    std::string entry = specials::blank;
    if (k % 3 == 0) {
      std::string drawn = bag.get().asString();
      if (drawn == specials::bomb) {
        // At most one bomb a row: a second one drawn turns into a blank.
        entry = hadBomb ? specials::blank : drawn;
        hadBomb = true;
      } else if (drawn == specials::flash) {
        entry = hadFlash ? specials::blank : drawn;
        hadFlash = true;
      } else if (!drawn.empty()) {
        entry = drawn;
      }
    }
    long long where = mirn::math::randomInt(1, 3);
    // An empty list must be caught here, since a random place within it would have the range 1 to
    // 0.
    if (list.empty() || where == 3) list.push_back(entry);
    else if (where == 1) list.insert(list.begin(), entry);
    else list.insert(list.begin() + (mirn::math::randomInt(1, static_cast<long long>(list.size())) - 1), entry);
  }
  return list;
}

void drawRow() {
  // A refill queued before destroy can arrive after it; then nothing is drawn.
  if (!running()) return;
  settleRows();
  State& s = S();
  int maxRows = static_cast<int>(C()->num("maxRows", 5));
  if (static_cast<int>(s.blockRows->length()) >= std::min(maxRows, kSlots)) return;
  GroupRef blocksLayer = layer("blocks");
  if (!blocksLayer) return;

  auto row = Table::make();
  auto blocks = Table::make();
  row->set("blocks", Value(blocks));
  row->set("completedWord", "");
  s.blockRows->push(Value(row));
  int slot = static_cast<int>(s.blockRows->length());
  // The blocks are made at their final height, because settleRows does nothing while the game is
  // paused, as it is during create.
  double y = s.geo.rowY[slot];

  std::vector<ObjRef> built(kColumns + 1);
  for (int c = 1; c <= kColumns; ++c) {
    built[c] = newBlockAt(blocksLayer, row, c, y);
    if (built[c]) blocks->set(c, Value(built[c]));
  }

  size_t nWords = s.lyrics->length();
  if (nWords > 0) {
    if (s.curLyric < 1 || s.curLyric > static_cast<int>(nWords)) s.curLyric = 1;
    TableRef lyric = s.lyrics->get(s.curLyric).table();
    // Words repeat in a cycle: with three words the rows take 1, 2, 3, 1.
    s.curLyric = s.curLyric >= static_cast<int>(nWords) ? 1 : s.curLyric + 1;
    // Rows can share this table, so the progress of a word is kept on the row, in completedWord.
    row->set("lyric", Value(lyric));
    std::string word = lyric->str("word");
    std::vector<std::string> places = layoutRow(word);
    size_t nextLetter = 0;
    for (int c = 1; c <= kColumns; ++c) {
      const ObjRef& b = built[c];
      if (!b) continue;
      const std::string& e = places[c - 1];
      double x = s.geo.columnX[c];
      auto picture = [&](const char* file) {
        return mirn::display::newImageRect(blocksLayer, x, y, file, Table::make({{"w", kBlockW}, {"h", kBlockH}}));
      };
      ObjRef marker;
      if (e == specials::diamond1 || e == specials::diamond2 || e == specials::coin) {
        marker = picture(e == specials::diamond1   ? "images/game/diamond1.png"
                         : e == specials::diamond2 ? "images/game/diamond2.png"
                                                   : "images/game/coin.png");
        b->set("value", 3);
      } else if (e == specials::flash) {
        marker = picture("images/game/flash.png");
        b->set("value", 3);
        b->set("isFlash", true);
      } else if (e == specials::bomb) {
        marker = picture("images/game/bomb.png");
        b->set("value", 0);
        b->set("isBomb", true);
      } else if (e != specials::blank) {
        std::string letter(1, word[nextLetter++]);
        marker = label(blocksLayer, letter, x, y, 36, mirn::_BLACK_);
        b->set("value", 1);
        b->set("letter", letter);
      }
      if (marker) b->set("marker", Value(marker));
    }
  }
  settleRows();
}

// ---- words -----------------------------------------------------------------------------------
void buildWordList() {
  State& s = S();
  s.lyrics->clear();
  s.curLyric = 1;
  std::string text = C()->str("currentLyrics");
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  C()->set("currentLyrics", text);

  std::string flat;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // one break, one space
    flat += (text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
  }
  TableRef parts = mirn::str::split(mirn::str::trim(flat), " ");
  bool keepAll = C()->flag("noAccountMode");
  double minLen = C()->num("minLen", 2);
  for (const Value& p : parts->listPart()) {
    std::string w;
    // Punctuation is stripped before the length test: DON'T becomes DONT, length 4.
    for (char ch : p.asString())
      if (std::isalnum(static_cast<unsigned char>(ch)) && static_cast<unsigned char>(ch) < 128) w += ch;
    // Strictly longer: with minLen 2, THE stays and OF goes. noAccountMode skips the test.
    if (keepAll || static_cast<double>(w.size()) > minLen)
      s.lyrics->push(Value(Table::make({{"word", w}, {"len", static_cast<double>(w.size())}})));
  }
}

// ---- taps and rockets ------------------------------------------------------------------------
void fireRocket(double angle) {
  State& s = S();
  GroupRef content = layer("content");
  if (!content) return;
  auto body = Table::make({{"calculator", Value(s.calc)}, {"colliderName", "rocket"}, {"bodyType", "dynamic"}});
  ObjRef rocket = mirn::display::newImageRect(content, s.geo.fireSpotX, s.geo.fireSpotY, "images/game/rocket1.png",
                                              Table::make({{"w", kRocketW}, {"h", kRocketH}, {"scale", kRocketScale}}),
                                              body);
  if (!rocket) return;
  // The picture's rotation and the velocity come from the same angle, so both follow one aim.
  rocket->setRotation(angle);
  mirn::math2d::Vec2 v = mirn::math2d::angle2Vector(angle);
  double speed = C()->num("rocketSpeed", 500);
  engine::physics::setLinearVelocity(rocket, v.x * speed, v.y * speed);

  // The listener and the timer both hold the rocket weakly: neither keeps it alive, and the timer
  // finds nothing to do if a hit removed it first.
  std::weak_ptr<engine::DisplayObject> weak = rocket;
  rocket->addEventListener("collision", Value(engine::fn([weak](const Args& a) {
                             ObjRef self = weak.lock();
                             if (!self || !self->isValid() || a.empty() || !a[0].isTable()) return Value(false);
                             TableRef ev = a[0].table();
                             if (ev->str("phase") != "began" || self->get("spent").truthy()) return Value(false);
                             Value other = ev->get("other");
                             if (!other.isObject() || other.obj()->get("colliderName").toString() != "block")
                               return Value(false);
                             // Two contacts can come in one step: only the first one counts.
                             self->fields()->set("spent", true);
                             destroyBlock(other.obj());
                             engine::removeObject(self);
                             return Value(true);
                           })));
  mirn::timer::performWithDelay(kRocketLifeMs, std::function<void()>([weak] {
                             if (ObjRef r = weak.lock(); r && r->isValid()) engine::removeObject(r);
                           }));
}

void clearAimLine() {
  State& s = S();
  if (s.aimLine && s.aimLine->isValid()) engine::removeObject(s.aimLine);
  s.aimLine.reset();
}

// In normal play a rocket leaves as the touch begins; with debugEn the touch draws an aim line and
// the rocket leaves when it ends. Both need a game that is running and not paused.
void onOneTouch(const TableRef& ev) {
  if (!running() || paused() || !ev) return;
  State& s = S();
  double x = ev->num("x"), y = ev->num("y");
  std::string phase = ev->str("phase");
  double angle = mirn::math2d::vector2Angle(mirn::math2d::diff({s.geo.fireSpotX, s.geo.fireSpotY}, {x, y}));
  // y grows downwards, so only touches on or below the fire line fire.
  bool fireable = y >= s.geo.fireLineY;
  if (!s.debugEn) {
    if (phase == "began" && fireable) fireRocket(angle);
    return;
  }
  clearAimLine();
  if (phase == "ended") {
    if (fireable) fireRocket(angle);
  } else if (GroupRef content = layer("content")) {
    auto line = engine::newLine(content, s.geo.fireSpotX, s.geo.fireSpotY, x, y);
    line->setStrokeColor({1, 0, 0, 1});
    line->setStrokeWidth(8);
    s.aimLine = line;
  }
}

void gameLogic() {
  if (!running() || paused() || !C()->flag("autoRemoveRule")) return;
  State& s = S();
  double now = engine::nowMs();
  if (now - s.lastRemoval >= C()->num("removeDuration", 10000)) {
    // Counted from now rather than from the due time, so after a long gap one row goes, not
    // several in a run.
    s.lastRemoval = now;
    // Nil reward: a row lost to time neither adds nor takes points.
    destroyRow(1, Value());
  }
}

// ---- building a game -------------------------------------------------------------------------
ObjRef picture(const GroupRef& g, const char* file, double w, double h, double x, double y) {
  return mirn::display::newImageRect(g, x, y, file, Table::make({{"w", w}, {"h", h}}));
}

void placePictures() {
  State& s = S();
  const Geometry& g = s.geo;
  GroupRef background = layer("background"), content = layer("content"), overlay = layer("overlay");

  screens::coverBackdrop(background, "images/game/game.png");
  picture(overlay, "images/game/score.png", 280, 64, mirn::centerX, s.scoreBoxY);
  s.scoreLabel = label(overlay, C()->get("score").toString(), mirn::centerX, s.scoreBoxY, 36, mirn::_WHITE_);
  s.scoreLabel->set("incr", Value(engine::fn([](const Args& a) {
                      // Called as label:incr(value) or incr(value).
                      incrScore(a.size() > 1 ? a[1] : a.empty() ? Value() : a[0]);
                    })));
  if (ObjRef dot = picture(content, "images/fillW.png", 10, 10, g.fireSpotX, g.fireSpotY)) dot->setFillColor({1, 0, 0, 1});
  if (ObjRef ball = picture(overlay, "images/game/ball.png", g.fireSpotSize, g.fireSpotSize, g.fireSpotX, g.fireSpotY))
    ball->setFillColor({1, 1, 1, 1});
  // The height follows the width at 4 to 415, so the picture keeps its shape: 8 for a width of
  // 830.
  if (ObjRef line = picture(content, "images/game/line.png", mirn::fullw, 4 * mirn::fullw / 415, mirn::centerX, g.fireLineY))
    line->setFillColor({1, 1, 1, 1});
}

void listenOnLayers(const GroupRef& group) {
  group->set("onOneTouch", Value(engine::fn([](const Args& a) {
               if (a.size() > 1 && a[1].isTable()) onOneTouch(a[1].table());
               return Value(false);  // never consumes the touch
             })));
  mirn::listen("onOneTouch", Value(group));
  // Read once here: a game built with the rule off gets no frame listener, while turning the rule
  // off later is caught in gameLogic.
  bool autoRemove = C()->flag("autoRemoveRule");
  if (autoRemove) {
    group->set("enterFrame", Value(engine::fn([] { gameLogic(); })));
    mirn::listen("enterFrame", Value(group));
  }
  // The bus holds the group by reference: its removal must take both listeners away.
  std::weak_ptr<engine::DisplayObject> weak = group;
  group->addEventListener("finalize", Value(engine::fn([weak] {
                            if (ObjRef g = weak.lock()) {
                              mirn::ignore("onOneTouch", Value(g));
                              mirn::ignore("enterFrame", Value(g));
                            }
                          })));
}

}  // namespace

// ---- public ----------------------------------------------------------------------------------
void incrScore(const Value& value) {
  double add = value.isNumber() || value.isString() ? value.asNumber(0) : 0;
  // The floor of 0 applies at each call, so order matters: from 2, taking 5 and then adding 3
  // gives 3, not 0.
  double score = std::max(0.0, C()->num("score", 0) + add);
  C()->set("score", score);
  if (ObjRef l = S().scoreLabel; l && l->isValid()) l->set("text", Value(engine::numberToText(score)));
}

void destroy() {
  ensureLoaded();
  State& s = S();
  // Lowered before the clean-up, so a queued drawRow or a late touch finds the game over.
  C()->set("gameIsRunning", false);
  clearAimLine();
  for (const Value& r : s.blockRows->listPart()) {
    TableRef blocks = r.isTable() ? r.table()->sub("blocks") : nullptr;
    if (!blocks) continue;
    // Breaks the links between blocks, rows and markers; the objects themselves go with the layers
    // below.
    blocks->each([](const Value&, const Value& b) {
      if (b.isObject()) {
        b.obj()->fields()->set("row", Value());
        b.obj()->fields()->set("marker", Value());
      }
    });
    blocks->clear();
  }
  s.blockRows->clear();
  s.lyrics->clear();
  s.curLyric = 1;
  // Removing the layers fires finalize, which takes the bus listeners away.
  if (s.layers && s.layers->isValid()) engine::removeObject(s.layers);
  s.layers.reset();
  s.scoreLabel.reset();
}

void create(const GroupRef& group, const TableRef& params) {
  ensureLoaded();
  State& s = S();
  TableRef p = params ? params : Table::make();
  s.debugEn = p->flag("debugEn");
  destroy();
  C()->set("score", 0);
  if (C()->flag("useAddPointAPI")) zv::zorvelAPI::addPointsToGame();
  if (p->flag("hybridEn")) engine::logLine("game: this engine has no physics debug drawing; hybridEn is ignored");
  // Must be set before the rows are drawn, since drawRow returns at once otherwise.
  C()->set("gameIsRunning", true);
  // Touches and timed removal wait until resume clears this.
  C()->set("gameIsPaused", true);
  buildWordList();

  s.layers = mirn::display::quickLayers(group, {"background", "input", "content", "blocks", "overlay"});
  listenOnLayers(s.layers);

  mirn::easyInputs::oneTouch::create(layer("input"), Table::make({{"debugEn", s.debugEn}}));

  placePictures();
  int rows = static_cast<int>(C()->num("maxRows", 5));
  // maxRows may exceed kSlots; drawRow then declines the extra calls.
  for (int i = 0; i < rows; ++i) drawRow();
  if (p->flag("lineEn")) {
    for (int i = 1; i <= 5; ++i) {
      auto l = engine::newLine(layer("content"), mirn::left, s.geo.rowY[i], mirn::right, s.geo.rowY[i]);
      l->setStrokeColor({1, 1, 1, 1});
      l->setStrokeWidth(6);
    }
  }
  // The first timed removal comes a full removeDuration after this point at the earliest.
  s.lastRemoval = engine::nowMs();
}

// Physics and the flag go together: the flag alone would stop taps and timed removal but leave
// rockets flying.
void suspend() {
  ensureLoaded();
  engine::physics::pause();
  C()->set("gameIsPaused", true);
}

// Also starts a newly made game, since create leaves it paused.
void resume() {
  ensureLoaded();
  engine::physics::start();
  C()->set("gameIsPaused", false);
}

const Geometry& geometry() {
  ensureLoaded();
  return S().geo;
}
TableRef specialsBag() {
  ensureLoaded();
  return S().bag;
}
TableRef calculator() {
  ensureLoaded();
  return S().calc;
}
// These read the state as it is, without loading the module; before create the layers are null and
// the lists empty.
GroupRef layers() { return S().layers; }
TableRef blockRows() { return S().blockRows; }
TableRef lyrics() { return S().lyrics; }
int curLyric() { return S().curLyric; }
ObjRef scoreLabel() { return S().scoreLabel; }

TableRef moduleTable() {
  static TableRef t = Table::make({
      {"create", engine::fn([](const Args& a) {
         GroupRef g;
         if (!a.empty() && a[0].isObject()) g = std::dynamic_pointer_cast<engine::Group>(a[0].obj());
         create(g, a.size() > 1 && a[1].isTable() ? a[1].table() : nullptr);
       })},
      {"destroy", engine::fn([] { destroy(); })},
      {"suspend", engine::fn([] { suspend(); })},
      {"resume", engine::fn([] { resume(); })},
  });
  return t;
}

namespace {
// The state is built inside the first require, so ensureLoaded is enough to make the geometry, bag
// and calculator ready.
const bool registered = engine::registerModule("scripts/game", [] {
  loadModule();
  return Value(moduleTable());
});
}  // namespace

}  // namespace zv::game
