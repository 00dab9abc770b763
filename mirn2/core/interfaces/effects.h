// Button effects: short tweens for any display object (fly in and out, squeeze, inflate,
// shrink, grow, flip, pulse) and a touch handler that drags an object with one finger and
// scales it with two. Module "mirn2/core/interfaces/effects"; its members are copied into
// easyIFC. An object with a separate text object in its `label` field gets it animated too.
//
//   mirn::ifc::easyFlyIn(card, Table::make({{"sox", -640}, {"time", 400}}));
//   mirn::ifc::pulse(star);                                  // to 1.5 and back, twice onComplete
//   photo->addEventListener("touch", mirn::ifc::pinchZoomDragListener());
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::ifc {

using engine::ObjRef;
using engine::TableRef;
using engine::Value;

void easyFlyIn(const ObjRef& obj, const TableRef& params = nullptr);
void easyFlyOut(const ObjRef& obj, const TableRef& params = nullptr);
// Easings are names or the caller's functions; nil picks the default.
void easySqueeze(const ObjRef& obj, double xScale1, double yScale1, double xScale2, double yScale2, double delay,
                 double time1, double time2, double time3, const Value& myEasing = {}, const Value& myEasing2 = {},
                 const Value& myEasing3 = {});
void easyInflate(const ObjRef& obj, double xScale1, double yScale1, double xScale2, double yScale2, double xScale3,
                 double yScale3, double delay, double time1, double time2, double time3, const Value& myEasing = {},
                 const Value& myEasing2 = {}, const Value& myEasing3 = {});
inline constexpr double kShrinkScale = 0.85;
inline constexpr double kGrowScale = 1;
void doShrink(const ObjRef& obj, double to = kShrinkScale);
void doGrow(const ObjRef& obj, double to = kGrowScale);
void easyFlip(const ObjRef& obj, const TableRef& params = nullptr);
void pulse(const ObjRef& obj, const TableRef& params = nullptr);

// The pinch-zoom-drag handler (self is the object); answers true. Every touch is focused on the
// object for the gesture, which ends at the first lift of any of its fingers (releasing only
// that focus: other objects keep the fingers they hold).
bool pinchZoomDragTouch(const ObjRef& self, const TableRef& event);
// A touch listener value calling pinchZoomDragTouch on the event's target.
Value pinchZoomDragListener();
// The minimum finger travel before a drag starts (strictly more than it); no argument: 3.
inline constexpr double kMinDragDist = 3;
void setMinDragDist(double dist = kMinDragDist);
// True while some object is being dragged by the handler (and is still on the display).
bool dragUnderWay();

}  // namespace mirn::ifc
