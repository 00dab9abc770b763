// Plays the word-shooting game on its own, without the screens: a host group laid out like the
// play screen ("background", "game", "overlay") with the lyric shown between the fire line and
// the launcher, the game built into its "game" layer and resumed. Taps go through
// engine::input (hit-testing, the one-touch zone, the bus), time through the loop's clock.
// The engine must be set up first (zvtest::HeadlessApp in tests, the bench's own setup).
//
//   zvtest::GameRunner run({.lyrics = "Cats chase mice", .seed = 7});
//   run.shoot(4);                 // fires at row 1, column 4 and waits for the hit
//   run.advance(10000);           // the timed removal takes the lowest row
//   EXPECT_EQ(run.score(), ...);
//
// Used by tests/app/game_test.cpp and bench/game_bench.cpp (each compiles game_runner.cpp into
// its own program, so the two measure and test the very same host).
#pragma once
#include <cstdint>
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace zvtest {

struct GameRunnerOptions {
  std::string lyrics = "Support your favorite artists register with Zorvel today";
  bool noAccountMode = false;
  int maxRows = 0;  // 0 keeps the shared state's value
  bool autoRemoveRule = true;
  double removeDuration = 10000;
  // The kit's random source is seeded with it and the game module is loaded afresh, so one
  // seed gives one game (layout, specials) every run.
  unsigned long long seed = 1;
  bool soundEn = true;   // "soundEn" of "settings.json"
  bool effects = true;   // loads scripts/effects
  bool debugEn = false;  // passed to the game's create
  bool resume = true;    // resume after create, as the play screen does once it has shown
};

class GameRunner {
 public:
  explicit GameRunner(const GameRunnerOptions& o = {});
  ~GameRunner();
  GameRunner(const GameRunner&) = delete;
  GameRunner& operator=(const GameRunner&) = delete;

  engine::GroupRef host() const { return host_; }
  engine::ObjRef lyricText() const { return lyric_; }

  // A scripted tap (began and ended) at a content point.
  void tap(double x, double y);
  // A tap for which the game's launch angle is exactly `angle` (whole degrees), made between
  // the fire line and the launcher when the angle points upwards.
  void fireAngle(int angle);
  // The whole-degree angle closest to the direction from the launcher to (x, y).
  static int angleTowards(double x, double y);
  // Fires at the block of `column` in `row` and runs frames until it is gone (or maxMs
  // pass); true when it went. Only the lowest row (1) is in the open.
  bool shoot(int column, int row = 1, double maxMs = 3000);

  void advance(double ms);
  void frame();

  double score() const;
  int rowCount() const;
  engine::TableRef row(int index) const;
  engine::ObjRef block(int row, int column) const;
  // One character per column: the letter, 'g' a gem or coin (worth 3), 'F' flash, 'B' bomb,
  // '_' blank, ' ' for a block already shot away.
  std::string rowText(int index) const;
  // The rockets in flight.
  int rocketCount() const;
  // FNV-1a over the score, the rows (word, completed letters, blocks and their places), the
  // rockets' positions and the next-word index.
  uint64_t stateHash() const;

 private:
  engine::GroupRef host_;
  engine::ObjRef lyric_;
};

}  // namespace zvtest
