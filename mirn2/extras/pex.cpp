// The three emitter-file loaders and their common step.
#include "mirn2/extras/pex.h"

#include <cmath>

#include "engine/display/emitter.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/math2d.h"
#include "mirn2/extras/pexXml.h"
#include "mirn2/loadMIRN.h"

namespace mirn::pex {

using engine::GroupRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// A value that converts to a number: a number, or numeric text.
bool asNumber(const Value& v, double& out) {
  // The comma yields true whatever the number is; returning the assignment alone would report 0 as
  // not a number.
  if (v.isNumber()) return out = v.asNumber(), true;
  return v.isString() && engine::textToNumber(v.asString(), out);
}

// Whatever was under the key, a number is there afterwards: numeric text such as "12" is stored
// back as 12, and nil or other text gives way to def. The loaders call it before common, so a
// caller's parameter still replaces the default.
void numberOr(const TableRef& t, const char* key, double def) {
  double n;
  t->set(key, Value(asNumber(t->get(key), n) ? n : def));
}

// The texture name: altTexture or the file's own, behind texturePath; both taken out of params.
bool textureName(const TableRef& table, const TableRef& params, const std::string& fileName) {
  Value alt = params->get("altTexture");
  Value path = params->get("texturePath");
  // Cleared only once both are read. Left in, they would be copied into the emitter table by the
  // merge in common.
  params->set("altTexture", Value());
  params->set("texturePath", Value());
  // An altTexture that is present but unusable, such as empty text, fails the load; the file's own
  // name is used only when altTexture is nil.
  Value name = alt.isNil() ? table->get("textureFileName") : alt;
  if (!(name.isString() || name.isNumber()) || name.toString().empty()) {
    engine::logLine("pex: " + fileName + " names no texture; no emitter made");
    return false;
  }
  // Joined with no separator added: "fx/" and "fire.png" give "fx/fire.png", but "fx" would give
  // "fxfire.png".
  std::string prefix = path.isNil() ? "" : path.toString();
  table->set("textureFileName", Value(prefix + name.toString()));
  return true;
}

// Merging the caller's params, fixing numbers and building the emitter.
Loaded common(const GroupRef& group, double x, double y, const TableRef& table, const TableRef& params) {
  Loaded out;
  out.table = table;
  // Returns before the merge, so this table holds the file's values, the final texture name and
  // any loader defaults, but not the caller's other parameters.
  if (params->get("noEmitter") == Value(true)) return out;
  // Runs after textureName, so a textureFileName given in params replaces the prefixed name. It
  // also carries fixNumbers into the table, where the next test looks for it; a file can therefore
  // switch it on too.
  params->each([&](const Value& k, const Value& v) { table->set(k, v); });
  if (table->get("fixNumbers").truthy()) {
    table->each([&](const Value& k, const Value& v) {
      double n;
      // Turns numeric text into numbers, which undoes the text form flattenPex leaves: "0.13"
      // becomes 0.13. Other text stays as it is.
      if (!v.isNumber() && asNumber(v, n)) {
        table->set(k, Value(n));
        engine::logLine(engine::numberToText(n));
      } else if (v.isNumber()) {
        engine::logLine(engine::numberToText(v.asNumber()));
      }
    });
  }
  auto e = engine::newEmitter(group, table);
  // Drops the table as well, so that a table without an emitter means noEmitter and nothing else.
  if (!e) return {};
  e->setPosition(x, y);
  out.emitter = e;
  return out;
}

// Null covers both a missing file and JSON that is not an object, so callers test the result
// before touching it. The what text only words the message.
TableRef readJson(const std::string& fileName, const char* what) {
  Value v = tbl::load(fileName, engine::Dir::Resource);
  if (!v.isTable()) {
    engine::logLine(std::string("pex: ") + what + " " + fileName + " is missing or not a JSON object; no emitter made");
    return nullptr;
  }
  return v.table();
}

// Gives the loaders a table they can read and write without null checks when the caller passed
// none.
TableRef paramsOf(const TableRef& params) { return params ? params : Table::make(); }

}  // namespace

// Built on the first call and kept for the rest of the run; flattenPex reads its renames from
// here.
const TableRef& legend() {
  static const TableRef t = [] {
    auto l = Table::make();
    // Keys are the element name followed directly by the attribute name, so <speed value="90"/>
    // arrives as "speedvalue" and is renamed "speed".
    for (const char* e : {"angle", "angleVariance", "blendFuncDestination", "blendFuncSource", "duration",
                          "emitterType", "finishParticleSize", "maxParticles", "maxRadius", "maxRadiusVariance",
                          "minRadius", "particleLifespanVariance", "radialAcceleration", "radialAccelVariance",
                          "rotatePerSecond", "rotatePerSecondVariance", "rotationEnd", "rotationEndVariance",
                          "rotationStart", "rotationStartVariance", "speed", "speedVariance", "startParticleSize",
                          "startParticleSizeVariance", "tangentialAcceleration", "tangentialAccelVariance"})
      l->set(std::string(e) + "value", Value(e));
    // These two elements are spelled with different capitals from their parameters, so the loop
    // above cannot produce them.
    l->set("FinishParticleSizeVariancevalue", Value("finishParticleSizeVariance"));
    l->set("particleLifeSpanvalue", Value("particleLifespan"));
    // Four elements by four channels give 16 entries, such as "startColorred" to "startColorRed".
    for (const char* e : {"startColor", "startColorVariance", "finishColor", "finishColorVariance"})
      for (const char* c : {"red", "green", "blue", "alpha"}) {
        std::string cap(c);
        cap[0] = static_cast<char>(cap[0] - 'a' + 'A');
        l->set(std::string(e) + c, Value(std::string(e) + cap));
      }
    for (const char* k : {"gravityx", "gravityy", "sourcePositionx", "sourcePositiony", "sourcePositionVariancex",
                          "sourcePositionVariancey"})
      l->set(k, Value(k));
    l->set("texturename", Value("textureFileName"));
    return l;
  }();
  return t;
}

// Reads only the root's direct children and their attributes; deeper elements and text are
// ignored. A null root gives an empty table, and when an element is repeated its later attributes
// replace the earlier ones.
TableRef flattenPex(const TableRef& root) {
  auto t = Table::make();
  if (auto kids = root ? root->sub("child") : nullptr)
    kids->each([&](const Value&, const Value& node) {
      TableRef n = node.table();
      if (!n) return;
      std::string element = n->str("name");
      if (auto props = n->sub("properties"))
        props->each([&](const Value& attr, const Value& v) { t->set(element + attr.toString(), v); });
    });
  // Keys the legend does not list keep their flattened name. No new name is the key of another
  // entry, so the order of the renames does not matter.
  legend()->each([&](const Value& key, const Value& name) {
    Value v = t->get(key);
    if (v.isNil() || key == name) return;
    t->set(key, Value());
    t->set(name, v);
  });
  t->each([&](const Value& k, const Value& v) {
    double n;
    // Rounds to two decimals with halves going up: 0.126 gives 12.6 + 0.5, floored to 13, so 0.13,
    // while -0.125 gives -0.12. The result is stored as text and needs numberOr or fixNumbers to
    // become a number again.
    if (asNumber(v, n)) t->set(k, Value(engine::numberToText(std::floor(n * 100 + 0.5) / 100)));
  });
  return t;
}

Loaded loadQX(const GroupRef& group, double x, double y, const std::string& fileName, const TableRef& p) {
  TableRef params = paramsOf(p);
  TableRef table = readJson(fileName, "emitter file");
  // The order matters: without a table textureName is not run, and params keeps its texture keys.
  if (!table || !textureName(table, params, fileName)) return {};
  return common(group, x, y, table, params);
}

Loaded loadPD2(const GroupRef& group, double x, double y, const std::string& fileName, const TableRef& p) {
  TableRef params = paramsOf(p);
  TableRef table = readJson(fileName, "designer file");
  if (!table) return {};
  // The embedded texture is never decoded: the image always comes from textureFileName.
  table->set("textureImageData", Value());
  if (!textureName(table, params, fileName)) return {};
  numberOr(table, "particleLifespan", 0.05);
  return common(group, x, y, table, params);
}

Loaded loadStarling(const GroupRef& group, double x, double y, const std::string& fileName, const TableRef& p) {
  TableRef params = paramsOf(p);
  engine::logLine("Parsing PEX file " + fileName);
  TableRef root;
  // A malformed file ends as an empty result, like a missing one, instead of throwing at the
  // caller.
  try {
    root = xml::loadFile(fileName);
  } catch (const xml::ParseError& e) {
    engine::logLine(std::string("pex: ") + e.what() + " in " + fileName + "; no emitter made");
    return {};
  }
  // Also reached when the reader could not open the file, after it has logged its own reason.
  if (!root) {
    engine::logLine("pex: " + fileName + " holds no element; no emitter made");
    return {};
  }
  TableRef table = flattenPex(root);
  // Has to follow flattenPex, which renames "texturename" to the textureFileName key read here.
  if (!textureName(table, params, fileName)) return {};
  for (const char* k : {"gravityx", "gravityy", "minRadiusVariance", "sourcePositionVariancex", "sourcePositionVariancey"})
    numberOr(table, k, 0);
  numberOr(table, "yCoordFlipped", 1);
  numberOr(table, "maxParticles", 100);
  numberOr(table, "particleLifespan", 0.05);
  // Overrides even a caller's false: apart from the keys numberOr has just converted, the file's
  // numbers are still text.
  params->set("fixNumbers", Value(true));
  return common(group, x, y, table, params);
}

TableRef moduleTable() {
  auto t = Table::make();
  using Loader = Loaded (*)(const GroupRef&, double, double, const std::string&, const TableRef&);
  // The file name is a text as the script layer prints any value (nil: "nil"); the results
  // come packed: the emitter and the table, the table alone, or nothing.
  auto loader = [](Loader f) {
    return bind::fn([f](const GroupRef& group, double x, double y, const Value& fileName, const TableRef& params) {
      Loaded r = f(group, x, y, fileName.toString(), params);
      // The table is tested first, since its absence marks failure; a missing emitter alone is the
      // noEmitter case.
      if (!r.table) return Value();
      if (!r.emitter) return math2d::pack({Value(r.table)});
      return math2d::pack({Value(r.emitter), Value(r.table)});
    });
  };
  bind::add(t, {
      {"loadQX", loader(&loadQX)},
      {"loadPD2", loader(&loadPD2)},
      {"loadStarling", loader(&loadStarling)},
      {"legend", Value(legend())},
      {"xml", Value(xml::moduleTable())},
  });
  return t;
}

namespace {
// The constant exists for its initialiser, which registers the loader function; the kit's pex
// field is set when that function runs.
const bool reg = engine::registerModule("mirn2/extras/pex", [] {
  TableRef t = moduleTable();
  kit()->set("pex", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::pex
