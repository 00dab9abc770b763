// Display additions of the kit: the group tags (`__isGroup`, `__isContainer` on every group from
// the moment this module loads), validity, bounds tests and the object edge helpers. Module
// "mirn2/core/extensions/display"; its functions go into the kit's display library.
#pragma once
#include <utility>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::display {

// Makes every group answer `__isGroup` (and containers `__isContainer`) by name. Idempotent;
// loading the module calls it.
void installGroupTags();

// The group a value refers to (nullptr when it is not a group).
engine::GroupRef asGroup(const engine::Value& v);

// A display object that has not been removed.
bool isValid(const engine::Value& obj);
bool isValid(const engine::ObjRef& obj);
// Removes obj with the platform's removal from a one-shot timer, delay ms from now.
inline constexpr double kRemoveDelay = 1;  // ms
void removeWithDelay(const engine::ObjRef& obj, double delayMs = kRemoveDelay);
// point's x and y within obj's content bounds, edges included; false for an absent object.
bool pointInRect(double px, double py, const engine::ObjRef& obj);
bool pointInRect(const engine::Value& point, const engine::Value& obj);
// The content bounds of a and b intersect, edges included (false when either is absent).
bool overlaps(const engine::ObjRef& a, const engine::ObjRef& b);

// Edges from the object's x, y, anchor and content size.
double getObjectLeft(const engine::ObjRef& obj);
double getObjectRight(const engine::ObjRef& obj);
double getObjectTop(const engine::ObjRef& obj);
double getObjectBottom(const engine::ObjRef& obj);
double getObjectHCenter(const engine::ObjRef& obj);
double getObjectVCenter(const engine::ObjRef& obj);
std::pair<double, double> getObjectCenter(const engine::ObjRef& obj);

// The module's functions as Values (what goes into the display library).
engine::TableRef extensionsTable();

}  // namespace mirn::display
