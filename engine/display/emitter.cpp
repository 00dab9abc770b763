// Particle emitters: parameters from a table, emission, the per-particle motion of both
// modes, and the frame stage that advances every playing emitter.
#include "engine/display/emitter.h"

#include "engine/display/properties.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/platform/files.h"
#include "engine/display/image.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxStep = 0.25;  // seconds: a long stall does not burst out a second of particles

// The list holds weak references, so being listed never keeps an emitter alive. stage is 0 until
// the frame stage has been registered and then holds its id.
struct EmitterState {
  std::vector<std::weak_ptr<EmitterObject>> playing;
  int stage = 0;
};
EmitterState& S() {
  static EmitterState s;
  return s;
}

// Accepts a number or text that textToNumber can read, and gives def for everything else. The
// final check also turns infinity and NaN into def, so a single bad entry cannot spread through
// the particle sums.
double num(const TableRef& t, const char* key, double def) {
  Value v = t->get(key);
  double out;
  if (v.isNumber()) out = v.asNumber();
  else if (v.isString() && textToNumber(v.asString(), out)) {
  } else return def;
  return std::isfinite(out) ? out : def;
}

}  // namespace

// A null table gives plain defaults. These include an empty texture name, which newEmitter
// refuses.
EmitterParams emitterParamsFrom(const TableRef& t) {
  EmitterParams p;
  if (!t) return p;
  // A huge count (even "1e999") is clamped to the ceiling, never allocated.
  Value rawMax = t->get("maxParticles");
  double mp = p.maxParticles;
  // num is not used here because it would swap an infinite count for the default, while this count
  // should end at the ceiling. Only NaN is turned away, since clamp could not bring it into range.
  if ((rawMax.isNumber() || rawMax.isString()) && !std::isnan(rawMax.asNumber(NAN))) mp = rawMax.asNumber();
  // Clamping comes before the cast because converting a double outside the range of int is
  // undefined. 2.7 becomes 2, -5 becomes 0 and 1e9 becomes kMaxParticles.
  p.maxParticles = static_cast<int>(std::clamp(std::floor(mp), 0.0, static_cast<double>(kMaxParticles)));
  // Every plain number, by the designer's name; a missing or unusable one keeps its default.
  static const std::pair<const char*, double EmitterParams::*> kNumbers[] = {
      {"duration", &EmitterParams::duration},
      {"particleLifespan", &EmitterParams::lifespan},
      {"particleLifespanVariance", &EmitterParams::lifespanVariance},
      {"angle", &EmitterParams::angle},
      {"angleVariance", &EmitterParams::angleVariance},
      {"sourcePositionVariancex", &EmitterParams::sourceVarianceX},
      {"sourcePositionVariancey", &EmitterParams::sourceVarianceY},
      {"speed", &EmitterParams::speed},
      {"speedVariance", &EmitterParams::speedVariance},
      {"gravityx", &EmitterParams::gravityX},
      {"gravityy", &EmitterParams::gravityY},
      {"radialAcceleration", &EmitterParams::radialAccel},
      {"radialAccelVariance", &EmitterParams::radialAccelVariance},
      {"tangentialAcceleration", &EmitterParams::tangentialAccel},
      {"tangentialAccelVariance", &EmitterParams::tangentialAccelVariance},
      {"maxRadius", &EmitterParams::maxRadius},
      {"maxRadiusVariance", &EmitterParams::maxRadiusVariance},
      {"minRadius", &EmitterParams::minRadius},
      {"minRadiusVariance", &EmitterParams::minRadiusVariance},
      {"rotatePerSecond", &EmitterParams::rotatePerSecond},
      {"rotatePerSecondVariance", &EmitterParams::rotatePerSecondVariance},
      {"startParticleSize", &EmitterParams::startSize},
      {"startParticleSizeVariance", &EmitterParams::startSizeVariance},
      {"finishParticleSize", &EmitterParams::finishSize},
      {"finishParticleSizeVariance", &EmitterParams::finishSizeVariance},
      {"rotationStart", &EmitterParams::rotationStart},
      {"rotationStartVariance", &EmitterParams::rotationStartVariance},
      {"rotationEnd", &EmitterParams::rotationEnd},
      {"rotationEndVariance", &EmitterParams::rotationEndVariance},
  };
  // Each entry pairs a key with a pointer to a member. The member's present value is passed as the
  // fallback, so the defaults are written only once, in EmitterParams. A new plain number needs
  // just a row in the table.
  for (const auto& [key, member] : kNumbers) p.*member = num(t, key, p.*member);
  // Only exactly 1 selects radial mode; 2, 0.5 or unreadable text all give gravity mode, so the
  // rest of the code can rely on 0 or 1.
  p.emitterType = num(t, "emitterType", 0) == 1 ? 1 : 0;
  // Builds the four keys from one base name: "startColor" reads startColorRed, startColorGreen,
  // startColorBlue and startColorAlpha. Each channel falls back separately, so a table may name
  // just one of them.
  auto color = [&](const std::string& base, EmitterColor def) {
    return EmitterColor{num(t, (base + "Red").c_str(), def.r), num(t, (base + "Green").c_str(), def.g),
                        num(t, (base + "Blue").c_str(), def.b), num(t, (base + "Alpha").c_str(), def.a)};
  };
  p.startColor = color("startColor", p.startColor);
  p.startColorVariance = color("startColorVariance", p.startColorVariance);
  p.finishColor = color("finishColor", p.finishColor);
  p.finishColorVariance = color("finishColorVariance", p.finishColorVariance);
  p.blendSource = static_cast<int>(num(t, "blendFuncSource", p.blendSource));
  p.blendDestination = static_cast<int>(num(t, "blendFuncDestination", p.blendDestination));
  p.yCoordFlipped = num(t, "yCoordFlipped", 1);
  Value tex = t->get("textureFileName");
  if (tex.isString()) p.textureFileName = tex.asString();
  return p;
}

EmitterObject::EmitterObject(EmitterParams p, TextureRef tex, uint64_t seed)
    : DisplayObject(Kind::Emitter), p_(std::move(p)), tex_(std::move(tex)) {
  // Setting the lowest bit keeps a clock seed from being 0, the value that asks for one. Tracking
  // is left to start, because shared_from_this does not work until a shared_ptr owns the object.
  if (seed == 0) seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1;
  rng_ = seed;
  ySign_ = p_.yCoordFlipped == -1 ? 1 : -1;
  // At this rate births balance deaths when the emitter is full: 100 particles living 2 seconds
  // need 50 a second. A lifespan of zero or less gives rate 0, which avoids the division and means
  // nothing is emitted.
  emitRate_ = p_.lifespan > 0 ? p_.maxParticles / p_.lifespan : 0;
  // Reserves for at most 4096 particles up front; an emitter allowed more grows its vector when it
  // gets there.
  live_.reserve(static_cast<size_t>(std::min(p_.maxParticles, 4096)));
}

EmitterObject::~EmitterObject() = default;

double EmitterObject::rnd() {
  // splitmix64: small, fast, and the same sequence everywhere for a given seed.
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits fit a double exactly. They run from 0 to 2^53 - 1, so scaling by 2 / 2^53
  // gives 0 up to just under 2, and subtracting 1 gives [-1, 1). A z of 2^63 becomes 2^52 after
  // the shift and ends as 0.
  return static_cast<double>(z >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

const char* EmitterObject::state() const {
  switch (state_) {
    case State::Playing: return "playing";
    case State::Paused: return "paused";
    default: return "stopped";
  }
}

// Puts the emitter on the shared list once; a second entry would advance it twice per frame. The
// first emitter ever tracked also registers the frame stage, which then serves all of them.
void EmitterObject::track() {
  auto& s = S();
  auto self = std::static_pointer_cast<EmitterObject>(shared_from_this());
  bool known = std::any_of(s.playing.begin(), s.playing.end(), [&](auto& w) { return w.lock() == self; });
  if (!known) s.playing.push_back(self);
  if (!s.stage)
    s.stage = addFrameStage(stages::kParticles, "particles", [](double now) {
      auto& st = S();
      std::erase_if(st.playing, [](auto& w) { return w.expired(); });
      // The loop walks a copy because update can erase the emitter from st.playing when its last
      // particle dies, which would invalidate the iterators of the original list.
      auto list = st.playing;
      for (auto& w : list)
        if (auto e = w.lock()) {
          // A negative lastMs_ means there is no earlier frame to measure from, so the first step
          // is 0 seconds.
          double last = e->lastMs_ < 0 ? now : e->lastMs_;
          // Stored even for a paused emitter, whose update returns at once. The time spent paused
          // is therefore not made up on resuming.
          e->lastMs_ = now;
          // Frame times are in milliseconds and update wants seconds. A stall from 3000 to 5000
          // gives 2.0, cut to 0.25; a clock that runs backwards gives 0.
          e->update(std::clamp((now - last) / 1000.0, 0.0, kMaxStep));
        }
    });
}

// Also resumes from a pause. Live particles are kept and move on, while the duration starts again
// from zero.
void EmitterObject::start() {
  if (!valid_) return;
  state_ = State::Playing;
  emitting_ = true;
  elapsed_ = 0;
  emitCounter_ = std::max(emitCounter_, 1.0);  // the first particle shows at once
  lastMs_ = -1;
  track();
}

void EmitterObject::stop() {
  if (!valid_) return;
  // Stopping a paused emitter sets its particles moving again, and the reset makes their first
  // step zero.
  if (state_ == State::Paused) lastMs_ = -1;
  state_ = State::Stopped;
  emitting_ = false;
  if (!live_.empty()) track();  // the live particles still run out
}

// Only a playing emitter can be paused; one that is stopped but still running out its particles
// goes on doing so. A paused emitter stays on the shared list.
void EmitterObject::pause() {
  if (!valid_ || state_ == State::Stopped) return;
  state_ = State::Paused;
}

// Drops the particles and leaves the list at once, so the frame stage does not go on advancing an
// emitter that is off the display. Expired entries are swept out in the same pass.
void EmitterObject::onRemoved() {
  live_.clear();
  auto& s = S();
  std::erase_if(s.playing, [this](auto& w) {
    auto e = w.lock();
    return !e || e.get() == this;
  });
}

// Draws the random values in a fixed order. Adding, dropping or moving a call to rnd changes every
// later particle for a given seed.
void EmitterObject::emitOne() {
  Particle q;
  q.timeToLive = std::max(0.0, p_.lifespan + p_.lifespanVariance * rnd());
  // A large variance can bring the life down to zero. Leaving here avoids dividing by it below;
  // the caller still counts the attempt, so its loop ends.
  if (q.timeToLive <= 0) return;
  double life = q.timeToLive;
  q.x = p_.sourceVarianceX * rnd();
  q.y = p_.sourceVarianceY * rnd();
  double a = (p_.angle + p_.angleVariance * rnd()) * kPi / 180;
  if (p_.emitterType == 0) {
    double sp = p_.speed + p_.speedVariance * rnd();
    q.vx = std::cos(a) * sp;
    q.vy = std::sin(a) * sp;
    q.radialAccel = p_.radialAccel + p_.radialAccelVariance * rnd();
    q.tangentialAccel = p_.tangentialAccel + p_.tangentialAccelVariance * rnd();
  } else {
    double r0 = p_.maxRadius + p_.maxRadiusVariance * rnd();
    double r1 = p_.minRadius + p_.minRadiusVariance * rnd();
    q.radius = r0;
    // The radius runs from r0 to r1 over the particle's life: 200 down to 0 in 2 seconds is -100 a
    // second.
    q.deltaRadius = (r1 - r0) / life;
    q.angle = a;
    // Despite the field's name the stored value is in radians per second, as update adds it
    // straight to the angle; 180 degrees becomes about 3.14.
    q.degreesPerSecond = (p_.rotatePerSecond + p_.rotatePerSecondVariance * rnd()) * kPi / 180;
    // Replaces the position drawn from the source variance, so that variance has no effect in
    // radial mode.
    q.x = std::cos(a) * r0;
    q.y = std::sin(a) * r0;
  }
  double s0 = std::max(0.0, p_.startSize + p_.startSizeVariance * rnd());
  // A negative finishSize means the particle keeps its starting size, which makes deltaSize 0.
  double s1 = p_.finishSize < 0 ? s0 : std::max(0.0, p_.finishSize + p_.finishSizeVariance * rnd());
  q.size = s0;
  q.deltaSize = (s1 - s0) / life;
  double rot0 = p_.rotationStart + p_.rotationStartVariance * rnd();
  double rot1 = p_.rotationEnd + p_.rotationEndVariance * rnd();
  q.rotation = rot0;
  q.deltaRotation = (rot1 - rot0) / life;
  // Start and finish colours are each held to 0..1, so the straight run between them stays in
  // range too. Braces evaluate their entries from left to right, which keeps the order of the
  // random draws fixed.
  auto pick = [&](const EmitterColor& c, const EmitterColor& v) {
    return EmitterColor{std::clamp(c.r + v.r * rnd(), 0.0, 1.0), std::clamp(c.g + v.g * rnd(), 0.0, 1.0),
                        std::clamp(c.b + v.b * rnd(), 0.0, 1.0), std::clamp(c.a + v.a * rnd(), 0.0, 1.0)};
  };
  EmitterColor c0 = pick(p_.startColor, p_.startColorVariance), c1 = pick(p_.finishColor, p_.finishColorVariance);
  q.color = c0;
  q.deltaColor = {(c1.r - c0.r) / life, (c1.g - c0.g) / life, (c1.b - c0.b) / life, (c1.a - c0.a) / life};
  live_.push_back(q);
}

void EmitterObject::update(double dt) {
  // Written as !(dt >= 0) so that NaN is turned away along with negative steps.
  if (!valid_ || state_ == State::Paused || !(dt >= 0)) return;
  if (emitting_ && emitRate_ > 0) {
    // The counter carries fractions between frames: 100 a second over 0.016 s adds 1.6, so one
    // particle comes out and 0.6 waits. The cap bounds what can pile up.
    emitCounter_ = std::min(emitCounter_ + emitRate_ * dt, static_cast<double>(p_.maxParticles) + 1);
    while (emitCounter_ >= 1 && static_cast<int>(live_.size()) < p_.maxParticles) {
      emitOne();
      emitCounter_ -= 1;
    }
    // While the emitter is full, no more than one particle stays owed. Without this the backlog
    // would burst out as soon as several places came free.
    if (static_cast<int>(live_.size()) >= p_.maxParticles) emitCounter_ = std::min(emitCounter_, 1.0);
    elapsed_ += dt;
    // A negative duration never ends emission. Otherwise only emission stops here; the loop below
    // still moves the live particles until they run out.
    if (p_.duration >= 0 && elapsed_ >= p_.duration) {
      emitting_ = false;
      state_ = State::Stopped;
    }
  }
  for (size_t i = 0; i < live_.size();) {
    Particle& q = live_[i];
    q.timeToLive -= dt;
    if (q.timeToLive <= 0) {
      // The last particle fills the gap, so removal costs the same at any position but does not
      // keep the order. i stays put because the particle moved in has not been advanced yet.
      live_[i] = live_.back();
      live_.pop_back();
      continue;
    }
    if (p_.emitterType == 0) {
      double len = std::hypot(q.x, q.y);
      double rx = 0, ry = 0;
      // At the emitter's origin there is no outward direction, so both directions stay zero and
      // only gravity acts.
      if (len > 1e-9) rx = q.x / len, ry = q.y / len;
      // The tangent is the outward direction turned a quarter counter-clockwise with y up: at (3,
      // 4) outward is (0.6, 0.8) and the tangent is (-0.8, 0.6).
      double tx = -ry, ty = rx;
      q.vx += (rx * q.radialAccel + tx * q.tangentialAccel + p_.gravityX) * dt;
      q.vy += (ry * q.radialAccel + ty * q.tangentialAccel + p_.gravityY) * dt;
      // The position uses the velocity just updated; swapping the two steps would change every
      // path.
      q.x += q.vx * dt;
      q.y += q.vy * dt;
    } else {
      q.angle += q.degreesPerSecond * dt;
      q.radius += q.deltaRadius * dt;
      q.x = std::cos(q.angle) * q.radius;
      q.y = std::sin(q.angle) * q.radius;
    }
    q.size = std::max(0.0, q.size + q.deltaSize * dt);
    q.rotation += q.deltaRotation * dt;
    q.color.r += q.deltaColor.r * dt;
    q.color.g += q.deltaColor.g * dt;
    q.color.b += q.deltaColor.b * dt;
    q.color.a += q.deltaColor.a * dt;
    ++i;
  }
  // Every step changes what is drawn, also the last one that empties the emitter.
  touched();
  // Once emission is over and the last particle is gone the emitter leaves the list and costs
  // nothing per frame. start puts it back.
  if (!emitting_ && live_.empty()) {
    auto& s = S();
    std::erase_if(s.playing, [this](auto& w) {
      auto e = w.lock();
      return !e || e.get() == this;
    });
  }
}

Bounds EmitterObject::localBounds() const {
  if (live_.empty()) return {};
  // The box starts inside out, so the first particle sets all four sides. A particle at (10, 20)
  // of size 16, with y flipped, covers x 2 to 18 and y -28 to -12.
  Bounds b{1e300, 1e300, -1e300, -1e300};
  for (auto& q : live_) {
    double h = q.size / 2, y = screenY(q);
    b.xMin = std::min(b.xMin, q.x - h), b.xMax = std::max(b.xMax, q.x + h);
    b.yMin = std::min(b.yMin, y - h), b.yMax = std::max(b.yMax, y + h);
  }
  return b;
}
// Follows the live particles, so it can change with every step; the setters for width and height
// do nothing.
double EmitterObject::width() const {
  Bounds b = localBounds();
  return b.xMax - b.xMin;
}
double EmitterObject::height() const {
  Bounds b = localBounds();
  return b.yMax - b.yMin;
}

const PropertyTable<EmitterObject>& EmitterObject::properties() {
  using O = EmitterObject;
  static const PropertyTable<O> t{{
      {"state", [](const O& o, Value& out) { return out = Value(o.state()), true; }},
      {"particleCount", [](const O& o, Value& out) { return out = Value(o.particleCount()), true; }},
      {"maxParticles", [](const O& o, Value& out) { return out = Value(o.p_.maxParticles), true; }},
  }};
  return t;
}
bool EmitterObject::getNative(std::string_view key, Value& out) const {
  return properties().get(*this, key, out) || DisplayObject::getNative(key, out);
}

EmitterRef newEmitter(const GroupRef& parent, const TableRef& params, uint64_t seed) {
  EmitterParams p = emitterParamsFrom(params);
  if (p.textureFileName.empty()) {
    logLine("emitter: no texture file named; no emitter made");
    return nullptr;
  }
  // Checked before loadTexture, so a name that leads out of the resource folder is never opened.
  if (!nameStaysInside(p.textureFileName)) {
    logLine("emitter: texture '" + p.textureFileName + "' is outside the resource folder; no emitter made");
    return nullptr;
  }
  TextureRef tex = loadTexture(p.textureFileName, Dir::Resource);
  if (!tex) {
    logLine("emitter: texture '" + p.textureFileName + "' cannot be read; no emitter made");
    return nullptr;
  }
  // p is moved from here, so the texture name must not be read from it after this line.
  auto e = std::make_shared<EmitterObject>(std::move(p), std::move(tex), seed);
  GroupRef g = parent ? parent : stage();
  if (!g->insert(e)) logLine("emitter: could not insert the emitter into its group");
  // Comes after make_shared because track needs shared_from_this.
  e->start();
  return e;
}

// Sweeps out expired entries before counting. The count is of listed emitters, so it includes
// paused ones and stopped ones whose particles are still running out.
int activeEmitterCount() {
  auto& s = S();
  std::erase_if(s.playing, [](auto& w) { return w.expired(); });
  return static_cast<int>(s.playing.size());
}

}  // namespace engine
