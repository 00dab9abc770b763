// Tile-map levels (module mirn2/extras/tiledLoader, `tiled` in the kit table): a level is the
// map editor's table export, read as data from the resource folder by its dotted module path
// (levels path + "." + name). A loader keeps the map's object layers as a list of records and
// its tile sets as a table of tile images, and draws records as images, polygons or
// rectangles (or through builders by object type), with flips, number labels, physics bodies,
// visual properties and behaviours taken from the objects' custom properties.
//
//   auto level = mirn::tiled::getLevel("one");            // levels/one.lua
//   level->draw(layers, Table::make({{"showNumber", true}}));
//   auto [loader, data, w, h] = mirn::tiled::stitch2("two", data, Table::make({{"dir", "up"}}));
//
// Global tile ids carry the flip flags in bits 31 (horizontal), 30 (vertical) and 29
// (diagonal). An id that is not a whole number in [0, 2^32) names no tile.
#pragma once
#include <memory>
#include <string>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::tiled {

using engine::GroupRef;
using engine::ObjRef;
using engine::TableRef;
using engine::Value;

// Module-wide, kept for the run: "/" in path becomes "." for the levels path; the assets root
// is path as given. A path that is absolute or climbs out of the resource folder is refused.
void setLevelsPath(const std::string& path);
const std::string& levelsPath();
const std::string& assetsRoot();

class Loader : public std::enable_shared_from_this<Loader> {
 public:
  explicit Loader(const TableRef& params = nullptr);

  // Loads the level module at levelsPath() + "." + name; false (with a diagnostic) when it
  // cannot be read. A second load adds to the first.
  bool load(const std::string& name);
  ObjRef drawObj(const GroupRef& layers, const TableRef& rec, const TableRef& params = nullptr);
  void draw(const GroupRef& layers, const TableRef& params = nullptr);
  void forEach(const Value& func) const;
  TableRef getLogic() const;
  void forEachLogic(const Value& func) const;
  Value getRenderOrder() const;
  double getTileWidth() const;
  double getTileHeight() const;
  double getWidth() const;
  double getHeight() const;
  const TableRef& getImages() const { return images_; }
  TableRef getImage(const Value& gid) const;
  Value getImagePath(const Value& gid) const;
  const TableRef& getRecords() const { return records_; }
  TableRef getRecordsByType(const std::string& type) const;
  Value getProperty(const TableRef& rec, const std::string& name) const;
  TableRef getProperties(const TableRef& rec) const;
  TableRef getBehaviors(const TableRef& rec) const;
  bool addBody(const ObjRef& obj, const TableRef& rec, const TableRef& params = nullptr);
  void amendVisualParams(const ObjRef& obj, const TableRef& rec);

  const TableRef& map() const { return map_; }
  const TableRef& calculator() const { return cc_; }
  // The table form of this loader (its operations as methods taking the loader first).
  TableRef table();

 private:
  void startAnimation(const ObjRef& obj, const TableRef& tile);
  void label(const ObjRef& obj, const TableRef& params);
  TableRef map_;
  TableRef records_, logic_, images_;
  TableRef cc_;
  std::weak_ptr<engine::Table> table_;
};
using LoaderRef = std::shared_ptr<Loader>;

LoaderRef newLoader(const TableRef& params = nullptr);
LoaderRef getLevel(const std::string& name, const TableRef& params = nullptr);
TableRef stitch(const TableRef& records, const LoaderRef& loader, const TableRef& params = nullptr);
struct Stitched {
  LoaderRef loader;
  TableRef levelData;
  double width = 0, height = 0;
};
Stitched stitch2(const std::string& name, const TableRef& levelData = nullptr, const TableRef& params = nullptr);
void centerAnchor(const ObjRef& obj);

// The gid of a Tiled id with the three flip flags cleared; false when the value is not a
// whole number in [0, 2^32). flipX/Y/XY receive the flags.
bool decodeGid(const Value& id, double& gid, bool& flipX, bool& flipY, bool& flipXY);
// A tile image path as the loader resolves it ("" when it would leave the resource folder).
std::string resolveImagePath(const std::string& path);

TableRef moduleTable();

}  // namespace mirn::tiled
