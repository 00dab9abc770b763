// The word-shooting game played for real: taps through engine::input and the one-touch zone,
// rockets and blocks in the physics world, time on the virtual clock.
#include <gtest/gtest.h>

#include "mirn2/core/extensions/math.h"

#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/core/events.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/physics/physics.h"
#include "mirn2/core/display/layers.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/shuffleBag.h"
#include "scripts/common.h"
#include "scripts/effects.h"
#include "scripts/game.h"
#include "support/headless.h"

// The host is compiled into this program (the bench does the same).
#include "game_runner.cpp"

using namespace engine;
using zvtest::GameRunner;
using zvtest::GameRunnerOptions;

namespace {

// Records every "onSound" request and every effect that actually started.
struct SoundLog {
  std::vector<std::string> requested, played;
  Value listener;
  SoundLog() {
    listener = Value(fn([this](const Args& a) {
      if (!a.empty() && a[0].isTable()) requested.push_back(a[0].table()->str("sound"));
    }));
    runtime().add("onSound", listener);
    zv::effects::setPlayHook([this](const std::string& s, int) { played.push_back(s); });
  }
  ~SoundLog() {
    runtime().remove("onSound", listener);
    zv::effects::setPlayHook(nullptr);
  }
  void clear() {
    requested.clear();
    played.clear();
  }
};

double rowValue(GameRunner& run, int r) {
  double v = 0;
  for (int c = 1; c <= 10; ++c)
    if (auto b = run.block(r, c)) v += b->get("value").asNumber();
  return v;
}

int columnOf(GameRunner& run, int r, const std::string& letter, int skip = 0) {
  for (int c = 1; c <= 10; ++c)
    if (auto b = run.block(r, c); b && b->get("letter").toString() == letter && skip-- == 0) return c;
  return 0;
}

int columnWith(GameRunner& run, int r, char kind) {
  std::string t = run.rowText(r);
  for (int c = 1; c <= 10; ++c)
    if (t[c - 1] == kind) return c;
  return 0;
}

// Lets the timed removal replace the lowest row until pred holds for row 1 (1 s per removal).
template <class P>
bool cycleUntil(GameRunner& run, P pred, int tries = 60) {
  zv::common()->set("removeDuration", 1000);
  for (int i = 0; i < tries && !pred(); ++i) run.advance(1000);
  zv::common()->set("removeDuration", 1e9);
  run.advance(100);
  return pred();
}

}  // namespace

TEST(Game, GeometryAndPicturesOnTheDesignArea) {
  zvtest::HeadlessApp app;
  GameRunner run;
  const auto& g = zv::game::geometry();
  EXPECT_DOUBLE_EQ(g.fireSpotX, 320);
  EXPECT_DOUBLE_EQ(g.fireSpotY, 921.5);
  EXPECT_DOUBLE_EQ(g.fireLineY, 595);
  const double slots[] = {362, 304, 246, 188, 130};
  for (int i = 1; i <= 5; ++i) EXPECT_DOUBLE_EQ(g.rowY[i], slots[i - 1]) << "slot " << i;
  for (int c = 1; c <= 10; ++c) EXPECT_DOUBLE_EQ(g.columnX[c], 36.5 + (c - 1) * 63) << "column " << c;

  // Five rows of ten blocks stand in their slots, each marker on its block.
  ASSERT_EQ(run.rowCount(), 5);
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 10; ++c) {
      auto b = run.block(r, c);
      ASSERT_TRUE(b) << r << "," << c;
      EXPECT_DOUBLE_EQ(b->x(), g.columnX[c]);
      EXPECT_DOUBLE_EQ(b->y(), g.rowY[r]);
      EXPECT_DOUBLE_EQ(b->width(), 58);
      EXPECT_DOUBLE_EQ(b->height(), 53);
      EXPECT_EQ(b->get("blockIndex").asInt(), c);
      EXPECT_EQ(b->get("bodyType").toString(), "kinematic");
      EXPECT_TRUE(b->get("isSensor").truthy());
      Value m = b->get("marker");
      if (m.isObject()) {
        EXPECT_DOUBLE_EQ(m.obj()->x(), b->x());
        EXPECT_DOUBLE_EQ(m.obj()->y(), b->y());
      }
    }

  auto layers = zv::game::layers();
  ASSERT_TRUE(layers);
  EXPECT_EQ(layers->numChildren(), 5);
  for (const char* n : {"background", "input", "content", "blocks", "overlay"})
    EXPECT_TRUE(mirn::display::layer(layers, n)) << n;
  // The score label shows 0 at the score box, 60 below the top of a screen without an inset.
  auto label = zv::game::scoreLabel();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->get("text").toString(), "0");
  EXPECT_DOUBLE_EQ(label->x(), 320);
  EXPECT_DOUBLE_EQ(label->y(), 60);
  EXPECT_TRUE(zv::common()->flag("gameIsRunning"));
  EXPECT_FALSE(zv::common()->flag("gameIsPaused"));
  EXPECT_EQ(zv::common()->str("currentLyrics"), "SUPPORT YOUR FAVORITE ARTISTS REGISTER WITH ZORVEL TODAY");
}

TEST(Game, SpecialsBagHoldsSixtyThreeMarkers) {
  zvtest::HeadlessApp app;
  mirn::shuffleBag::Bag bag(zv::game::specialsBag());
  // Before any game: untouched.
  auto [unused, used, out] = bag.getCounts();
  EXPECT_EQ(unused + used, 63u);
  std::map<std::string, int> kinds;
  for (int i = 0; i < 63; ++i) ++kinds[bag.get().asString()];
  EXPECT_EQ(kinds[zv::game::specials::flash], 3);
  for (const auto* k : {&zv::game::specials::bomb, &zv::game::specials::diamond1, &zv::game::specials::diamond2,
                        &zv::game::specials::coin})
    EXPECT_EQ(kinds[*k], 15);
}

TEST(Game, WordListFromTheLyric) {
  zvtest::HeadlessApp app;
  struct Case {
    const char* lyric;
    bool noAccount;
    std::vector<std::string> words;
  } cases[] = {
      {"Hello, world!\nIt's  me\r\nagain", false, {"HELLO", "WORLD", "ITS", "AGAIN"}},
      {"  caf\xc3\xa9 ok!! no  ", false, {"CAF"}},
      {"a bc  x?", true, {"A", "BC", "", "X"}},
      {"Hi to ?? of", false, {}},
  };
  for (const auto& c : cases) {
    GameRunner run({.lyrics = c.lyric, .noAccountMode = c.noAccount});
    std::vector<std::string> got;
    for (const Value& e : zv::game::lyrics()->listPart()) {
      got.push_back(e.table()->str("word"));
      EXPECT_EQ(e.table()->num("len"), static_cast<double>(e.table()->str("word").size()));
    }
    EXPECT_EQ(got, c.words) << c.lyric;
  }
}

TEST(Game, RowsSpellTheirWordsWithAtMostOneBombAndOneFlash) {
  zvtest::HeadlessApp app;
  // One-letter words: nine fill entries per row, three of them from the bag.
  GameRunner run({.lyrics = "x y z", .noAccountMode = true, .removeDuration = 100});
  std::set<std::string> seen;
  int bombs = 0, flashes = 0;
  for (int i = 0; i < 120; ++i) {
    for (int r = 1; r <= run.rowCount(); ++r) {
      std::string t = run.rowText(r);
      int nb = 0, nf = 0, ng = 0, nl = 0;
      for (char ch : t) {
        nb += ch == 'B';
        nf += ch == 'F';
        ng += ch == 'g';
        nl += ch == 'X' || ch == 'Y' || ch == 'Z';
      }
      ASSERT_LE(nb, 1) << t;
      ASSERT_LE(nf, 1) << t;
      ASSERT_LE(nb + nf + ng, 3) << t;
      ASSERT_EQ(nl, 1) << t;
      bombs += nb;
      flashes += nf;
      seen.insert(t);
    }
    run.advance(100);
  }
  EXPECT_GT(bombs, 0);
  EXPECT_GT(flashes, 0);
  EXPECT_GT(seen.size(), 20u);  // the places vary

  // A ten-letter word fills its row: no blank, no special; letters left to right.
  GameRunner ten({.lyrics = "Strawberry"});
  for (int r = 1; r <= ten.rowCount(); ++r) EXPECT_EQ(ten.rowText(r), "STRAWBERRY");
  // A longer word shows its first ten letters.
  GameRunner longer({.lyrics = "Extraordinarily"});
  EXPECT_EQ(longer.rowText(1), "EXTRAORDIN");
}

TEST(Game, LettersInOrderScoreTheBonusAndPlayPerfect) {
  zvtest::HeadlessApp app;
  SoundLog sounds;
  // A repeated letter: the two A's hit in swapped columns still spell the word.
  GameRunner run({.lyrics = "Abracadabr", .autoRemoveRule = false});
  ASSERT_EQ(run.rowText(1), "ABRACADABR");
  const int order[] = {4, 2, 3, 1, 5, 6, 7, 8, 9, 10};
  double expect = 0;
  for (int i = 0; i < 10; ++i) {
    auto row1 = run.row(1);
    ASSERT_TRUE(run.shoot(order[i])) << "column " << order[i];
    expect += 1;
    if (i < 9) {
      EXPECT_EQ(run.row(1), row1);
      EXPECT_EQ(sounds.requested.back(), "click");
    }
    EXPECT_EQ(run.score(), i < 9 ? expect : expect + 10);
  }
  EXPECT_EQ(sounds.requested.size(), 10u);
  EXPECT_EQ(sounds.requested.back(), "perfect");
  EXPECT_EQ(zv::game::scoreLabel()->get("text").toString(), "20");
  // The cleared row is replaced on the next frame: five rows again, the new one at the top.
  EXPECT_EQ(run.rowCount(), 5);
  EXPECT_EQ(sounds.played, sounds.requested);  // each request played once on an effect channel
}

TEST(Game, WordsCompletedOutOfOrder) {
  zvtest::HeadlessApp app;
  SoundLog sounds;
  {
    // Other blocks still stand: "gate", and the row's remaining values as the reward.
    GameRunner run({.lyrics = "Cat", .autoRemoveRule = false});
    int t = columnOf(run, 1, "T"), c = columnOf(run, 1, "C"), a = columnOf(run, 1, "A");
    ASSERT_TRUE(t && c && a) << run.rowText(1);
    ASSERT_TRUE(run.shoot(t));
    ASSERT_TRUE(run.shoot(c));
    double rest = rowValue(run, 1) - 1;  // all but the A still to come
    auto row1 = run.row(1);
    sounds.clear();
    ASSERT_TRUE(run.shoot(a));
    EXPECT_EQ(sounds.requested, std::vector<std::string>{"gate"});
    EXPECT_EQ(sounds.played, std::vector<std::string>{"gate"});
    EXPECT_EQ(run.score(), 3 + rest);  // no bonus
    EXPECT_NE(run.row(1), row1);
  }
  {
    // The last block of its row: "click", and nothing more than its point.
    GameRunner run({.lyrics = "Strawberry", .autoRemoveRule = false});
    const int order[] = {2, 1, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int col : order) ASSERT_TRUE(run.shoot(col));
    EXPECT_EQ(run.score(), 10);
    EXPECT_EQ(sounds.requested.back(), "click");
  }
}

TEST(Game, FlashAndBomb) {
  zvtest::HeadlessApp app;
  SoundLog sounds;
  GameRunner run({.lyrics = "Cat"});

  ASSERT_TRUE(cycleUntil(run, [&] { return columnWith(run, 1, 'F') > 0; }, 200)) << "no flash came low";
  double before = run.score(), rest = rowValue(run, 1);
  sounds.clear();
  ASSERT_TRUE(run.shoot(columnWith(run, 1, 'F')));
  EXPECT_EQ(sounds.requested, std::vector<std::string>{"flash"});
  EXPECT_EQ(run.score(), before + rest);  // its own 3 plus the row's other values

  // A bomb when the score is below the row's remaining values: the score stays at 0.
  ASSERT_TRUE(cycleUntil(run, [&] {
    int b = columnWith(run, 1, 'B');
    return b > 0 && rowValue(run, 1) >= 2;
  }));
  zv::common()->set("score", 1);
  auto layers = zv::game::layers();
  sounds.clear();
  ASSERT_TRUE(run.shoot(columnWith(run, 1, 'B')));
  EXPECT_EQ(sounds.requested, std::vector<std::string>{"bomb"});
  EXPECT_EQ(run.score(), 0);
  EXPECT_EQ(zv::game::scoreLabel()->get("text").toString(), "0");
  // The layers shake and come back to (0, 0).
  bool moved = false;
  for (int i = 0; i < 20; ++i) {
    run.advance(33);
    moved = moved || layers->x() != 0 || layers->y() != 0;
  }
  EXPECT_TRUE(moved);
  run.advance(600);
  EXPECT_EQ(layers->x(), 0);
  EXPECT_EQ(layers->y(), 0);
}

TEST(Game, TimedRemovalWaitsWhilePaused) {
  zvtest::HeadlessApp app;
  GameRunner run({.lyrics = "Cat dog"});
  auto first = run.row(1), second = run.row(2);
  run.advance(5000);
  EXPECT_EQ(run.row(1), first);
  zv::game::suspend();
  EXPECT_TRUE(zv::common()->flag("gameIsPaused"));
  EXPECT_TRUE(engine::physics::isPaused());
  run.advance(20000);
  EXPECT_EQ(run.row(1), first);
  EXPECT_EQ(run.score(), 0);
  run.tap(320, 800);  // paused: no rocket
  EXPECT_EQ(run.rocketCount(), 0);

  zv::game::resume();
  run.advance(40);  // overdue: on the next frame
  EXPECT_EQ(run.row(1), second);
  EXPECT_EQ(run.score(), 0);  // no reward
  EXPECT_EQ(run.rowCount(), 5);
  // The rows moved down one slot at once.
  EXPECT_DOUBLE_EQ(run.block(1, 1)->y(), zv::game::geometry().rowY[1]);
  auto third = run.row(2);
  run.advance(9900);
  EXPECT_EQ(run.row(1), second);
  run.advance(200);
  EXPECT_EQ(run.row(1), third);
}

TEST(Game, EmptyWordListGivesPlainRows) {
  zvtest::HeadlessApp app;
  SoundLog sounds;
  GameRunner run({.lyrics = "I am an ox", .autoRemoveRule = false});
  EXPECT_EQ(zv::game::lyrics()->length(), 0u);
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(run.rowText(r), "__________");
    EXPECT_FALSE(run.row(r)->has("lyric"));
    EXPECT_EQ(rowValue(run, r), 0);
  }
  auto row1 = run.row(1);
  for (int c = 1; c <= 10; ++c) ASSERT_TRUE(run.shoot(c));
  EXPECT_TRUE(sounds.requested.empty());
  EXPECT_EQ(run.score(), 0);
  run.frame();
  EXPECT_NE(run.row(1), row1);  // emptied: gone and replaced
  EXPECT_EQ(run.rowCount(), 5);
}

TEST(Game, TapsFireOnlyOnOrBelowTheFireLine) {
  zvtest::HeadlessApp app;
  GameRunner run({.lyrics = "Cat"});
  const auto& g = zv::game::geometry();
  struct Case {
    double x, y;
    bool fires;
    int angle;
  } cases[] = {
      {320, g.fireLineY - 1, false, 0},
      {100, 200, false, 0},
      {320, g.fireLineY, true, 0},
      {420, 800, true, 40},          // upwards, to the right
      {320, 950, true, 180},         // below the launcher: downwards
      {g.fireSpotX, g.fireSpotY, true, 90},  // on the launcher centre: to the right
  };
  for (const auto& c : cases) {
    int before = run.rocketCount();
    run.tap(c.x, c.y);
    ASSERT_EQ(run.rocketCount(), before + (c.fires ? 1 : 0)) << c.x << "," << c.y;
    if (!c.fires) continue;
    auto content = mirn::display::layer(zv::game::layers(), "content");
    auto rocket = content->child(content->numChildren());
    EXPECT_EQ(rocket->rotation(), c.angle) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(rocket->x(), g.fireSpotX);
    EXPECT_DOUBLE_EQ(rocket->y(), g.fireSpotY);
    double vx, vy;
    ASSERT_TRUE(engine::physics::getLinearVelocity(rocket, vx, vy));
    EXPECT_NEAR(std::hypot(vx, vy), 500, 0.5);
    if (c.angle == 90) {
      EXPECT_NEAR(vx, 500, 0.5);
      EXPECT_NEAR(vy, 0, 0.5);
    }
    if (c.angle == 180) { EXPECT_GT(vy, 0); }
  }
  // Rockets leave by themselves 5000 ms after launch.
  run.advance(5100);
  EXPECT_EQ(run.rocketCount(), 0);
}

TEST(Game, OneHitPerRocketAndPerBlockWithinAStep) {
  zvtest::HeadlessApp app;
  GameRunner run({.lyrics = "Strawberry"});
  // Straight up through the gap between columns 5 and 6: the rocket overlaps both blocks in
  // the same step.
  run.fireAngle(0);
  ASSERT_TRUE(engine::advanceUntil([&] { return run.rocketCount() == 0; }, 3000));
  std::string t = run.rowText(1);
  EXPECT_TRUE(t == "STRA BERRY" || t == "STRAW ERRY") << t;
  EXPECT_EQ(run.score(), 1);

  // Two rockets reaching one block in the same step: one hit.
  int col = 3;
  int angle = GameRunner::angleTowards(run.block(1, col)->x(), run.block(1, col)->y());
  run.fireAngle(angle);
  run.fireAngle(angle);
  EXPECT_EQ(run.rocketCount(), 2);
  ASSERT_TRUE(engine::advanceUntil([&] { return !run.block(1, col); }, 3000));
  run.advance(100);
  EXPECT_EQ(run.score(), 2);
  EXPECT_EQ(run.rowText(1).substr(0, 4), "ST A");
}

TEST(Game, LifeCycle) {
  zvtest::HeadlessApp app;
  zv::game::destroy();  // no game: nothing happens
  EXPECT_FALSE(zv::common()->flag("gameIsRunning"));
  size_t touchListeners = runtime().count("onOneTouch"), frameListeners = runtime().count("enterFrame");

  auto host = newGroup();
  zv::common()->set("currentLyrics", "Cats chase mice");
  // A fixed deal, so the block under the tapped column is never a blank one.
  mirn::math::randomSeed(1);
  zv::game::create(host, Table::make({{"onGameOver", Value(fn([] {}))}}));
  EXPECT_TRUE(zv::common()->flag("gameIsRunning"));
  EXPECT_TRUE(zv::common()->flag("gameIsPaused"));  // built paused
  EXPECT_EQ(zv::game::layers()->parent(), host);
  EXPECT_EQ(runtime().count("onOneTouch"), touchListeners + 1);
  EXPECT_EQ(runtime().count("enterFrame"), frameListeners + 1);
  input::tap(320, 800);
  EXPECT_EQ(physics::bodyCount(), 50);  // paused: no rocket

  zv::game::resume();
  input::tap(320, 800);
  EXPECT_EQ(physics::bodyCount(), 51);
  ASSERT_TRUE(advanceUntil([] { return zv::common()->num("score") > 0; }, 3000));

  // A second create replaces the first game; its score starts at 0.
  zv::game::create(host, nullptr);
  EXPECT_EQ(zv::common()->num("score"), 0);
  EXPECT_EQ(host->numChildren(), 1);
  EXPECT_EQ(runtime().count("onOneTouch"), touchListeners + 1);

  // A row removal scheduled before destroy draws nothing afterwards.
  zv::game::resume();
  zv::common()->set("removeDuration", 0);
  runFrame();
  zv::game::destroy();
  runFrame();
  runFrame();
  EXPECT_FALSE(zv::common()->flag("gameIsRunning"));
  EXPECT_EQ(host->numChildren(), 0);
  EXPECT_EQ(zv::game::blockRows()->length(), 0u);
  EXPECT_EQ(zv::game::lyrics()->length(), 0u);
  EXPECT_EQ(physics::bodyCount(), 0);
  EXPECT_EQ(runtime().count("onOneTouch"), touchListeners);
  EXPECT_EQ(runtime().count("enterFrame"), frameListeners);
  zv::game::destroy();  // twice is fine
}

TEST(Game, EffectsSilentWhenSoundIsOffAndIgnoreOtherNames) {
  zvtest::HeadlessApp app;
  SoundLog sounds;
  GameRunner run({.lyrics = "Strawberry", .soundEn = false});
  ASSERT_TRUE(run.shoot(1));
  EXPECT_EQ(sounds.requested, std::vector<std::string>{"click"});
  EXPECT_TRUE(sounds.played.empty());

  mirn::persist::set(zv::persisted::settingsFile, zv::persisted::soundEn, true);
  mirn::post("onSound", Table::make({{"sound", "trumpet"}}));
  EXPECT_TRUE(sounds.played.empty());
  mirn::post("onSound", Table::make({{"sound", "coin"}}));
  ASSERT_EQ(sounds.played, std::vector<std::string>{"coin"});
  // Effects keep off the music channels below sfxChannelStart.
  int channel = 0;
  zv::effects::setPlayHook([&](const std::string&, int ch) { channel = ch; });
  for (int i = 0; i < 3; ++i) {
    mirn::post("onSound", Table::make({{"sound", "bomb"}}));
    EXPECT_GE(channel, 5);
  }
}

TEST(Game, ScriptedGameIsDeterministic) {
  auto play = [](unsigned long long seed) {
    zvtest::HeadlessApp app;  // a fresh clock: frames fall at the same times every run
    GameRunner run({.lyrics = "Support your favorite artists register with Zorvel today",
                    .removeDuration = 4000, .seed = seed});
    const int angles[] = {-20, -5, 0, 7, 15, 24, -12, 3, -28, 10};
    for (int i = 0; i < 60; ++i) {
      run.fireAngle(angles[i % 10]);
      run.advance(250);
    }
    run.advance(1000);
    return std::make_tuple(run.score(), run.rowCount(), run.stateHash());
  };
  auto a = play(42), b = play(42), c = play(43);
  EXPECT_EQ(a, b);
  EXPECT_GT(std::get<0>(a), 0);
  EXPECT_NE(std::get<2>(a), std::get<2>(c));
}

TEST(Game, ScreenshotOfAGameInProgress) {
  zvtest::HeadlessApp app;
  GameRunner run({.lyrics = "Support your favorite artists register with Zorvel today", .seed = 5});
  for (int c : {5, 6, 2}) run.shoot(c);
  run.fireAngle(-15);
  run.fireAngle(20);
  run.advance(300);  // two rockets on their way
  app.draw();
  std::string path = app.tempPath("game.png");
  if (const char* keep = std::getenv("ZV_GAME_SCREENSHOT")) path = keep;
  ASSERT_TRUE(app.screenshot(path));
  EXPECT_GT(std::filesystem::file_size(path), 10000u);
  const auto& g = zv::game::geometry();
  // The fire line is drawn white across the screen; a letter block is light, its letter dark.
  auto line = app.pixel(10, g.fireLineY);
  EXPECT_GT(line[0] + line[1] + line[2], 600);
}

TEST(Game, DebugModeAimsWhileTouchingAndFiresOnRelease) {
  zvtest::HeadlessApp app;
  GameRunner run({.lyrics = "Cat", .debugEn = true});
  auto content = mirn::display::layer(zv::game::layers(), "content");
  auto lines = [&] {
    int n = 0;
    for (const auto& o : content->children()) n += o->kind() == Kind::Line;
    return n;
  };
  input::touchBegin(300, 700);
  EXPECT_EQ(lines(), 1);
  EXPECT_EQ(run.rocketCount(), 0);
  app.frame();  // one moved per frame reaches the game
  input::touchMove(350, 650);
  EXPECT_EQ(lines(), 1);  // the earlier aim line went
  input::touchEnd(350, 650);
  EXPECT_EQ(lines(), 0);
  EXPECT_EQ(run.rocketCount(), 1);
  // Released above the fire line: no rocket.
  input::touchBegin(300, 700);
  app.frame();
  input::touchEnd(300, 500);
  EXPECT_EQ(run.rocketCount(), 1);
}

TEST(Game, NotchedPhoneHasEightRowsBelowTheScoreBox) {
  engine::DeviceProfile notch;
  ASSERT_TRUE(engine::findDeviceProfile("notch-phone", notch));
  zvtest::HeadlessApp app{{.device = notch}};
  GameRunner run({.lyrics = "Cats chase mice"});
  EXPECT_EQ(run.rowCount(), 8);
  const auto& g = zv::game::geometry();
  EXPECT_DOUBLE_EQ(g.fireLineY, mirn::bottom - 365);
  EXPECT_DOUBLE_EQ(g.rowY[1], g.fireLineY - 330);  // tall enough: no shift
  EXPECT_GE(g.rowY[8] - 26.5, mirn::top);
  auto label = zv::game::scoreLabel();
  EXPECT_DOUBLE_EQ(label->y(), mirn::top + engine::screen().safeTop + 20);
  EXPECT_LT(label->y() + 32, g.rowY[8] - 26.5);
}
