// Steering physics bodies (module mirn2/extras/actions/movep, kept in the kit as
// actions.movep). Velocities are pixels per second, angular velocity degrees per second; every
// setter acts at once, without elapsed time. Invalid objects and objects without a body are
// left alone.
#pragma once
#include <optional>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::actions::movep {

// The defaults of both faces.
inline constexpr double kDamping = 1;
inline constexpr double kRate = 100;      // pixels per second
inline constexpr double kTurnRate = 180;  // degrees per second
inline constexpr double kImpulse = 1;

// vy -= vy x damping / 50 (dampHoriz: vx alike).
void dampVert(const engine::ObjRef& obj, double damping = kDamping);
void dampHoriz(const engine::ObjRef& obj, double damping = kDamping);
// Only while moving down: d = vy x damping / 25; vy -= d when d >= 0.0001.
void dampDown(const engine::ObjRef& obj, double damping = kDamping);
// Scales the velocity down to length rate when it is longer.
void limitV(const engine::ObjRef& obj, double rate = kRate);
// Clamps the angular velocity's magnitude to rate, keeping its sign.
void limitAV(const engine::ObjRef& obj, double rate = kTurnRate);
// Velocity: the vector of obj's rotation times rate.
void forward(const engine::ObjRef& obj, double rate = kRate);

// A direction: the vector of `angle` when given, else the unit vector from obj to `target`.
struct Toward {
  std::optional<double> angle;
  engine::Value target;
  double rate = kRate;
  bool ignoreMass = false;  // forces: not multiplied by the body's mass
};
void toward(const engine::ObjRef& obj, const Toward& params);
// Forces and impulses at obj's position, times the body's mass unless ignoreMass.
void thrustForward(const engine::ObjRef& obj, double rate = kRate, bool ignoreMass = false);
void thrustToward(const engine::ObjRef& obj, const Toward& params);
void impulseForward(const engine::ObjRef& obj, double mag = kImpulse, bool ignoreMass = false);

engine::TableRef moduleTable();

}  // namespace mirn::actions::movep
