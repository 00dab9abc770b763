// Display-object builders driven by parameter tables: rectangles, circles, images, image
// rectangles and sprites placed into a group, dressed from a table of visual settings, given
// a physics body from an optional second table, and hooked up to their own listeners.
// Module "mirn2/core/display/extended"; the core loader copies its functions into the kit's
// `display` table.
//
//   auto r = mirn::display::newRect(group, 100, 200, Table::make({{"w", 80}, {"h", 20},
//                                   {"fill", Table::list({1, 0, 0})}, {"row", 3}}));
//   auto b = mirn::display::newImageRect(layer, x, y, "images/game/rounded.png",
//                                        Table::make({{"size", 60}}),
//                                        Table::make({{"calculator", calc}, {"colliderName", "block"},
//                                                     {"bodyType", "static"}}));
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/display/display.h"
#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace mirn::display {

using engine::GroupRef;
using engine::ObjRef;
using engine::TableRef;

// Every builder: a null group means the stage, a null visual table an empty one; the object is
// added on top of the group's children and returned (nullptr when the platform could not make
// it: a missing image file or sheet). The builders write xScale, yScale and strokeWidth (and
// for sprites autoPlay) back into the caller's visual table.
ObjRef newRect(const GroupRef& group, double x, double y, TableRef visualParams = nullptr,
               const TableRef& bodyParams = nullptr, const TableRef& behaviorsList = nullptr);
ObjRef newCircle(const GroupRef& group, double x, double y, TableRef visualParams = nullptr,
                 const TableRef& bodyParams = nullptr, const TableRef& behaviorsList = nullptr);
ObjRef newImage(const GroupRef& group, double x, double y, const std::string& imgSrc,
                TableRef visualParams = nullptr, const TableRef& bodyParams = nullptr,
                const TableRef& behaviorsList = nullptr);
ObjRef newImageRect(const GroupRef& group, double x, double y, const std::string& imgSrc,
                    TableRef visualParams = nullptr, const TableRef& bodyParams = nullptr,
                    const TableRef& behaviorsList = nullptr);
// sequenceData: one sequence record or a list of them, as engine::newSprite takes.
ObjRef newSprite(const GroupRef& group, double x, double y, const std::string& imgSrc,
                 const engine::Value& sequenceData, TableRef visualParams = nullptr,
                 const TableRef& bodyParams = nullptr, const TableRef& behaviorsList = nullptr);

// Scale, stroke width, fill and stroke, then every key but fill and stroke stored on obj.
void applyVisualParams(const ObjRef& obj, const TableRef& visualParams);

// What a body would be made of: the fixture record handed to the physics engine and the body
// properties set on the object afterwards, in their order. Built without touching physics.
struct BodyPlan {
  TableRef fixture;                                      // bounce, density, friction, shape, radius, filter, outline
  std::vector<std::pair<std::string, engine::Value>> properties;  // bodyType, angularDamping, ...
  // density and radius: plain fields, never the object's own property of that name (a
  // circle's radius is its drawn size).
  std::vector<std::pair<std::string, engine::Value>> fields;
  engine::Value colliderName;                            // set when a calculator gave the filter
};
// Also prints the warning of a collider name without a calculator.
BodyPlan planBody(const ObjRef& obj, const TableRef& bodyParams, const std::string& imageFile = {},
                  engine::Dir imageDir = engine::Dir::Resource);
// Gives obj a body from bodyParams (nothing without them). False when the physics engine
// refused it (not started, degenerate shape: its diagnostic says which).
bool addBody(const ObjRef& obj, const TableRef& bodyParams, const std::string& imageFile = {},
             engine::Dir imageDir = engine::Dir::Resource);

// The eight-sided pill shape of obj (flat x, y list, clockwise from the top edge).
std::vector<double> pillShape(const ObjRef& obj, const TableRef& pillParams);

// The default physical parameters, shared by every later body.
engine::Value getDPP(const std::string& name);
void setDPP(const std::string& name, engine::Value value);
void listDPP();

// The sheet of an image file, from its description module (the image path without ".png"),
// made on first use and cached for the run; nullptr when the module or sheet cannot be had.
struct KnownSheet {
  std::string imagePath;
  std::string modulePath;
  engine::Value module;
  engine::ImageSheetRef sheet;
};
const KnownSheet* sheetFor(const std::string& imgSrc, engine::Dir dir = engine::Dir::Resource);
// A frame number from the sheet's description module (0 when it has none of that name).
int frameIndex(const KnownSheet& sheet, const std::string& frameName);

engine::TableRef moduleTable();

}  // namespace mirn::display
