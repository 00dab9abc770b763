// The frame shared by the kit's two dialog modules (mirn2/extras/dialogs/basic and custom): a
// dimmed blocker over the visible area that swallows touches, an optional soft shadow drawn
// into a blurred snapshot, and the dialog group the caller fills.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::dialogs {

using engine::GroupRef;
using engine::ObjRef;
using engine::TableRef;

// Draws the body (or its shadow, in the shadow colour) into a group centred on the body;
// false when an image is missing.
using BodyDrawer = std::function<bool(const GroupRef& into, bool shadow, const engine::Color& fill)>;

// Builds the frame in group at x, y (defaults: the stage, the content centre) from params
// (see basic.h); nullptr, with nothing left behind, when the body cannot be drawn.
GroupRef createFrame(const GroupRef& group, std::optional<double> x, std::optional<double> y, const TableRef& params,
                     const BodyDrawer& body);
// Closes a frame (at once, or after the blocker's fade); a second call changes nothing.
void close(const GroupRef& frame);

// The size of the body from params: width and height, default half the visible area.
std::pair<double, double> bodySize(const TableRef& params);

}  // namespace mirn::dialogs
