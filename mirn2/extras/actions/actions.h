// What the movement, facing and targeting actions share: the kit's `actions` table, reading
// positions of targets (display objects or tables with x and y), and the table forms' helpers.
#pragma once
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/math2d.h"

namespace mirn::actions {

// The kit's `actions` table, made by the first action module that asks for it.
engine::TableRef table();
// Registers modulePath, whose value v also goes into the actions table under name.
bool registerAction(const char* modulePath, const char* name, engine::Value (*make)());

// A live display object.
inline bool live(const engine::ObjRef& obj) { return obj && obj->isValid(); }
// x and y of a display object or a table.
math2d::Vec2 positionOf(const engine::Value& v);
// The kit angle from obj to a point: whole degrees, -89 to 270; 90 for the point itself.
double angleTo(const engine::DisplayObject& obj, math2d::Vec2 p);
// A turn folded into [-180, 180): floor(d + 0.5) taken modulo 360 with a non-negative remainder.
double foldTurn(double d);

// The table forms: a number field or a default; a flag of a table that may be missing.
double numOr(const engine::TableRef& p, const char* key, double def);
inline bool flagOr(const engine::TableRef& p, const char* key) { return p && p->flag(key); }

// By name an action is called with the object and a table of its parameters. This makes the
// by-name face of a typed action of the object and one number, read from the table's field
// `key` (def when missing or not a number).
engine::FnRef byField(void (*f)(const engine::ObjRef&, double), const char* key, double def);

}  // namespace mirn::actions
