// Particle emitters: parameters from tables, both motion modes, values over life, duration,
// the frame stage, and all particles drawn in one geometry call.
#include "engine/display/emitter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/loop.h"
#include "engine/display/render.h"
#include "support/headless.h"
#include "support/log_capture.h"

using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
const char* kTexture = "tests/engine/fixtures/particle.png";

TableRef params(std::initializer_list<std::pair<Value, Value>> kv) {
  auto t = Table::make(kv);
  if (t->get("textureFileName").isNil()) t->set("textureFileName", Value(kTexture));
  return t;
}
}  // namespace

TEST(EmitterParams, NumbersFromTextDefaultsAndTheParticleCeiling) {
  auto p = engine::emitterParamsFrom(params({{"maxParticles", "1e999"}, {"particleLifespan", "2.5"},
                                             {"speed", "fast"}, {"angle", "nan"}, {"textureImageData", "H4sI..."},
                                             {"startColorRed", 0.25}, {"emitterType", "1"}}));
  EXPECT_EQ(p.maxParticles, engine::kMaxParticles);
  EXPECT_EQ(p.lifespan, 2.5);
  EXPECT_EQ(p.speed, 0);  // not numeric: the default
  EXPECT_EQ(p.angle, 0);
  EXPECT_EQ(p.startColor.r, 0.25);
  EXPECT_EQ(p.emitterType, 1);
  EXPECT_EQ(engine::emitterParamsFrom(params({{"maxParticles", -5}})).maxParticles, 0);
}

TEST(Emitter, GravityModeFollowsTheDesignersYUpAndTheSeedRepeats) {
  zvtest::HeadlessApp app({.render = false});
  // One particle at a time: straight up at 100 px/s, gravity pulling down at 100 px/s^2.
  auto make = [](double flipped) {
    return engine::newEmitter(nullptr, params({{"maxParticles", 1}, {"particleLifespan", 10}, {"angle", 90},
                                               {"speed", 100}, {"gravityy", -100}, {"yCoordFlipped", flipped}}),
                              42);
  };
  auto e = make(1);
  ASSERT_TRUE(e);
  e->update(0.001);
  ASSERT_EQ(e->particleCount(), 1);
  for (int i = 0; i < 100; ++i) e->update(0.01);
  const auto& q = e->particles()[0];
  // After about 1 s: up 100, down 50 by gravity: 50 up the screen (negative y).
  EXPECT_NEAR(e->screenY(q), -50, 2);
  EXPECT_NEAR(q.x, 0, 1e-6);
  auto f = make(-1);
  f->update(0.001);
  for (int i = 0; i < 100; ++i) f->update(0.01);
  EXPECT_NEAR(f->screenY(f->particles()[0]), 50, 2);

  // Variances drawn from the seeded source: the same seed gives the same particles.
  auto spread = [](uint64_t seed) {
    auto e = engine::newEmitter(nullptr, params({{"maxParticles", 50}, {"particleLifespan", 1}, {"speed", 50},
                                                 {"angleVariance", 180}, {"sourcePositionVariancex", 20}}),
                                seed);
    for (int i = 0; i < 20; ++i) e->update(0.05);
    std::vector<double> xs;
    for (auto& q : e->particles()) xs.push_back(q.x);
    return xs;
  };
  EXPECT_EQ(spread(7), spread(7));
  EXPECT_NE(spread(7), spread(8));
}

TEST(Emitter, RadialModeAndValuesOverLife) {
  zvtest::HeadlessApp app({.render = false});
  auto e = engine::newEmitter(
      nullptr,
      params({{"maxParticles", 1}, {"particleLifespan", 1}, {"emitterType", 1}, {"maxRadius", 100}, {"minRadius", 0},
              {"rotatePerSecond", 90}, {"startParticleSize", 10}, {"finishParticleSize", 30}, {"startColorRed", 1},
              {"startColorBlue", 0}, {"finishColorRed", 0}, {"finishColorBlue", 1}, {"rotationEnd", 180}}),
      1);
  e->update(0.001);
  ASSERT_EQ(e->particleCount(), 1);
  e->update(0.499);
  const auto& q = e->particles()[0];
  EXPECT_NEAR(std::hypot(q.x, q.y), 50, 1);
  EXPECT_NEAR(q.size, 20, 0.5);
  EXPECT_NEAR(q.color.r, 0.5, 0.02);
  EXPECT_NEAR(q.color.b, 0.5, 0.02);
  EXPECT_NEAR(q.rotation, 90, 1);
  EXPECT_NEAR(std::atan2(q.y, q.x) * 180 / 3.14159265358979, 45, 1);
}

TEST(Emitter, DurationStopsEmissionAndTheFrameStageLetsItRunOut) {
  zvtest::HeadlessApp app({.render = false});
  auto e = engine::newEmitter(nullptr, params({{"maxParticles", 30}, {"particleLifespan", 0.5}, {"duration", 0.5}}), 3);
  app.advance(300);
  EXPECT_STREQ(e->state(), "playing");
  EXPECT_GT(e->particleCount(), 10);
  app.advance(400);
  EXPECT_STREQ(e->state(), "stopped");
  app.advance(700);
  EXPECT_EQ(e->particleCount(), 0);
  EXPECT_EQ(engine::activeEmitterCount(), 0);

  // Pause holds everything; stop lets the live ones finish; removal ends it.
  auto g = engine::newEmitter(nullptr, params({{"maxParticles", 10}, {"particleLifespan", 1}}), 3);
  app.advance(500);
  int n = g->particleCount();
  g->pause();
  app.advance(2000);
  EXPECT_EQ(g->particleCount(), n);
  g->stop();
  app.advance(1100);
  EXPECT_EQ(g->particleCount(), 0);
  g->start();
  app.advance(200);
  EXPECT_GT(g->particleCount(), 0);
  g->removeSelf();
  EXPECT_EQ(g->particleCount(), 0);
  EXPECT_EQ(engine::activeEmitterCount(), 0);
}

TEST(Emitter, DrawsEveryParticleInOneCall) {
  zvtest::HeadlessApp app;
  auto e = engine::newEmitter(nullptr, params({{"maxParticles", 500}, {"particleLifespan", 2}, {"speed", 40},
                                               {"angleVariance", 180}, {"startParticleSize", 24},
                                               {"startColorGreen", 0}, {"startColorBlue", 0}}),
                              5);
  e->setPosition(320, 480);
  app.advance(1000);
  ASSERT_GT(e->particleCount(), 100);
  EXPECT_EQ(engine::render::lastFrameStats().drawCalls, 1);
  auto px = app.pixel(320, 480);
  EXPECT_GT(px[0], 100);
  EXPECT_LT(px[1], 60);
  EXPECT_LT(app.pixel(20, 20)[0], 10);
}

TEST(Emitter, RefusesMissingOrEscapingTextures) {
  zvtest::HeadlessApp app({.render = false});
  zvtest::LogCapture log;
  EXPECT_FALSE(engine::newEmitter(nullptr, params({{"textureFileName", ""}})));
  EXPECT_FALSE(engine::newEmitter(nullptr, params({{"textureFileName", "../../etc/passwd"}})));
  EXPECT_TRUE(log.has("outside the resource folder"));
  EXPECT_FALSE(engine::newEmitter(nullptr, params({{"textureFileName", "no/such.png"}})));
  EXPECT_TRUE(log.has("cannot be read"));
  EXPECT_EQ(engine::stage()->numChildren(), 0);
}
