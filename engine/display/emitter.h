// Particle emitters built from a parameter table in the particle designer's names
// (maxParticles, particleLifespan, speed, gravityx, startColorRed, emitterType, ...):
// gravity mode (speed along an angle, gravity, radial and tangential acceleration) and radial
// mode (particles circling the emitter between two radii), each quantity with its variance,
// colour, size and rotation running from their start to their finish values over a
// particle's life. Emitters advance in frame stage 840 and draw every particle of an emitter
// in one textured geometry call (engine/display/emitter_draw.cpp).
//
//   auto e = engine::newEmitter(group, params);   // nullptr + diagnostic without a texture
//   e->setPosition(320, 480);                     // particles live in the emitter's space
//   e->stop();                                    // no new particles; the live ones finish
//
// Coordinates: the designer works with y up; yCoordFlipped (1 by default) says so, and the
// emitter turns it into the screen's y down. yCoordFlipped -1 takes the y values as they are.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/core/value.h"

struct SDL_Renderer;

namespace engine {

// The most particles one emitter keeps alive; larger maxParticles are clamped to it.
inline constexpr int kMaxParticles = 20000;

struct EmitterColor {
  double r = 1, g = 1, b = 1, a = 1;
};

struct EmitterParams {
  int maxParticles = 100;
  double duration = -1;  // seconds of emission; negative: for ever
  int emitterType = 0;   // 0 gravity, 1 radial
  double lifespan = 1, lifespanVariance = 0;
  double angle = 0, angleVariance = 0;  // degrees, counter-clockwise from +x, y up
  double sourceVarianceX = 0, sourceVarianceY = 0;
  // gravity mode
  double speed = 0, speedVariance = 0;
  double gravityX = 0, gravityY = 0;
  double radialAccel = 0, radialAccelVariance = 0;
  double tangentialAccel = 0, tangentialAccelVariance = 0;
  // radial mode
  double maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
  double rotatePerSecond = 0, rotatePerSecondVariance = 0;
  // over life
  double startSize = 16, startSizeVariance = 0, finishSize = 16, finishSizeVariance = 0;
  double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
  EmitterColor startColor, startColorVariance{0, 0, 0, 0}, finishColor, finishColorVariance{0, 0, 0, 0};
  int blendSource = 770, blendDestination = 771;  // the designer's blend factors
  double yCoordFlipped = 1;
  std::string textureFileName;
};

// The parameters of a table: numbers or numeric text; anything missing, not numeric or not
// finite keeps the default. maxParticles is clamped to 0..kMaxParticles. Other keys (an
// embedded texture among them) are ignored.
EmitterParams emitterParamsFrom(const TableRef& t);

struct Particle {
  double x = 0, y = 0;          // emitter space, y up (gravity mode: position; radial: unused)
  double vx = 0, vy = 0;
  double radialAccel = 0, tangentialAccel = 0;
  double angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radial mode
  double size = 0, deltaSize = 0;
  double rotation = 0, deltaRotation = 0;
  EmitterColor color, deltaColor;
  double timeToLive = 0;
};

class EmitterObject : public DisplayObject {
 public:
  // seed 0: a seed from the clock.
  EmitterObject(EmitterParams p, TextureRef tex, uint64_t seed = 0);
  ~EmitterObject() override;

  const EmitterParams& params() const { return p_; }
  const TextureRef& texture() const { return tex_; }
  const std::vector<Particle>& particles() const { return live_; }
  int particleCount() const { return static_cast<int>(live_.size()); }
  // "playing", "paused" or "stopped".
  const char* state() const;
  // start: emission (re)starts, its duration counted afresh; stop: no new particles, the live
  // ones finish their lives; pause: everything holds still until start.
  void start();
  void stop();
  void pause();
  // Advances by dt seconds (the frame stage calls it with the frame's time step).
  void update(double dt);
  // Where a particle shows, in the object's local space (y down).
  double screenY(const Particle& q) const { return ySign_ * q.y; }

  Bounds localBounds() const override;
  double width() const override;
  double height() const override;
  void setWidth(double) override {}
  void setHeight(double) override {}
  bool containsLocal(double, double) const override { return false; }

 protected:
  bool getNative(std::string_view key, Value& out) const override;
  static const PropertyTable<EmitterObject>& properties();
  void onRemoved() override;

 private:
  void emitOne();
  double rnd();  // uniform in [-1, 1)
  void track();

  EmitterParams p_;
  TextureRef tex_;
  std::vector<Particle> live_;
  uint64_t rng_;
  double ySign_ = -1;
  double emitRate_ = 0, emitCounter_ = 0, elapsed_ = 0, lastMs_ = -1;
  enum class State { Playing, Paused, Stopped } state_ = State::Playing;
  bool emitting_ = true;
};
using EmitterRef = std::shared_ptr<EmitterObject>;

// An emitter in parent (null: the stage) at its origin, playing. The texture is the table's
// textureFileName in the resource folder; a name missing, climbing out of the folder or not
// readable gives a diagnostic and nullptr.
EmitterRef newEmitter(const GroupRef& parent, const TableRef& params, uint64_t seed = 0);
// Emitters alive and playing (for tests and the frame stage).
int activeEmitterCount();

// Draws an emitter's particles through transform m (engine/display/emitter_draw.cpp; the renderer
// calls it). Returns the number of draw calls made (0 or 1).
int drawEmitter(SDL_Renderer* r, const EmitterObject& e, const Affine& m, double alpha);

}  // namespace engine
