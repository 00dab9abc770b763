// The preset generator and its reader, and the row layout.
#include "mirn2/core/interfaces/button_utils.h"

#include <cmath>
#include <filesystem>
#include <sstream>

#include "engine/platform/files.h"
#include "engine/display/image.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/ui/transition.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/misc.h"

namespace mirn::ifc {

using engine::ObjRef;
using engine::Table;
using engine::Value;
namespace fs = std::filesystem;

namespace {

const char* const kBar = "-- =============================================================";

// A relative path that stays inside the resource directory.
bool staysInside(const std::string& rel) {
  if (rel.empty() || rel[0] == '/' || rel[0] == '\\') return false;
  for (auto& part : fs::path(rel)) if (part == "..") return false;
  return rel.find('\\') == std::string::npos;
}

// Text between quotes q, with the quote, backslashes and line breaks escaped.
std::string quotedText(const std::string& s, char q) {
  std::string out(1, q);
  for (char c : s) {
    if (c == q || c == '\\') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out + q;
}

bool isIdentifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '_') return false;
  return true;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct ImageRecord {
  std::string file, name, type, ext;
};

std::string baseBlock(const TableRef& base) {
  std::string out = std::string(kBar) + "\n-- BASE PARAMS\n" + kBar + "\nlocal base_params = {}\n";
  base->each([&](const Value& k, const Value& v) {
    std::string key = k.toString();
    if (!k.isString() || !isIdentifier(key)) {
      engine::logLine("generateButtonPresets(): base key '" + key + "' is not a field name; skipped");
      return;
    }
    std::string text;
    if (v.isString()) text = quotedText(v.asString(), '\'');
    else if (v.isBool() || v.isNumber()) text = v.toString();
    else if (auto t = v.table()) {
      text = "{ ";
      for (int i = 1; i <= static_cast<int>(t->length()); ++i) {
        double n = 0;
        Value e = t->get(i);
        if (e.isNumber()) n = e.asNumber();
        else engine::textToNumber(e.toString(), n);
        text += (i > 1 ? ", " : "") + engine::numberToText(n);
      }
      text += " }";
    } else {
      return;  // functions and other kinds have no text form
    }
    out += "base_params." + key + " = " + text + "\n";
  });
  return out;
}

}  // namespace

bool generateButtonPresets(const TableRef& pIn, bool debugEn) {
  auto p = pIn ? pIn : Table::make();
  std::string images = p->get("images").isNil() ? "images/buttons/" : p->get("images").toString();
  std::string saveFile = p->get("saveFile").isNil() ? "scripts/presets_gen" : p->get("saveFile").toString();
  std::string mgr = p->get("mgr").isNil() ? "mirn2.core.interfaces.buttons" : p->get("mgr").toString();
  std::string prefix = p->get("prefix").isNil() ? "" : p->get("prefix").toString();
  auto base = p->get("base").table();
  if (!staysInside(images) || !staysInside(saveFile)) {
    engine::logLine("generateButtonPresets(): '" + images + "' or '" + saveFile +
                    "' leaves the resource folder; nothing written");
    return false;
  }
  if (prefix.find_first_of("\r\n") != std::string::npos) {
    engine::logLine("generateButtonPresets(): the prefix holds a line break; nothing written");
    return false;
  }
  const std::string root = engine::dirPath(engine::Dir::Resource) + "/";

  std::vector<ImageRecord> recs;
  std::error_code ec;
  auto listing = Table::make();  // the names found, for the debug dump
  for (fs::directory_iterator it(root + images, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    std::string f = it->path().filename().string();
    if (f.find(".png") == std::string::npos && f.find(".jpg") == std::string::npos) continue;
    if (f.find_first_of("\r\n") != std::string::npos) {
      engine::logLine("generateButtonPresets(): an image name holds a line break; skipped");
      continue;
    }
    listing->push(Value(f));
    ImageRecord r;
    r.file = f;
    r.ext = f.substr(f.rfind('.') + 1);
    std::string stem = f.substr(0, f.find('.'));
    auto parts = mirn::str::split(stem, "_");
    r.name = parts->get(1).isNil() ? stem : parts->get(1).toString();
    r.type = stem.find('_') == std::string::npos ? "basic" : parts->get(2).toString();
    recs.push_back(r);
  }
  if (ec) engine::logLine("generateButtonPresets(): cannot list " + root + images + ": " + ec.message());
  if (debugEn) mirn::tbl::dump(listing, "generateButtonPresets() found");

  auto has = [&](const std::string& name, const char* type) {
    for (auto& r : recs)
      if (r.name == name && r.type == type) return true;
    return false;
  };
  // The content size, as an image made from the file would have: on a screen that takes the
  // "@2x" files that is still the 1x size, not the pixels of the file drawn.
  auto sizeOf = [&](const std::string& file) { return mirn::misc::getImageSize(images + file, engine::Dir::Resource); };

  std::string out = std::string(kBar) + "\n-- !!! GENERATED FILE - DO NOT EDIT: run generateButtonPresets() again !!!\n" +
                    kBar + "\n--\nlocal mgr = require " + quotedText(mgr, '\'') + "\n\n";
  if (base) out += baseBlock(base) + "\n";

  std::vector<std::string> done;
  auto emit = [&](const ImageRecord& r, const std::string& unsel, const std::string& sel) {
    std::string presetName = prefix.empty() ? r.name : prefix + "_" + r.name;
    std::string title = (prefix.empty() ? "" : upper(prefix) + "__") + upper(r.name) + " Button";
    auto [w, h] = sizeOf(r.file);
    out += std::string(kBar) + "\n-- " + title + "\n" + kBar + "\n";
    out += base ? "local params = table.shallowCopy( base_params )\n" : "local params = {}\n";
    out += "params.w = " + engine::numberToText(w) + "\nparams.h = " + engine::numberToText(h) + "\n";
    out += "params.unselImgSrc = " + quotedText(images + unsel, '"') + "\n";
    out += "params.selImgSrc = " + quotedText(images + sel, '"') + "\n";
    if (has(r.name, "toggled"))
      out += "params.toggledImgSrc = " + quotedText(images + r.name + "_toggled." + r.ext, '"') + "\n";
    if (has(r.name, "locked"))
      out += "params.lockedImgSrc = " + quotedText(images + r.name + "_locked." + r.ext, '"') + "\n";
    out += "\nmgr:addButtonPreset( " + quotedText(presetName, '"') + ", params )\n\n\n";
    done.push_back(r.name);
  };
  auto isDone = [&](const std::string& n) { return std::find(done.begin(), done.end(), n) != done.end(); };
  for (auto& r : recs)
    if (r.type == "basic" && !isDone(r.name)) emit(r, r.file, r.file);
  for (auto& r : recs)
    if (r.type == "sel" && has(r.name, "unsel") && !isDone(r.name))
      emit(r, r.name + "_unsel." + r.ext, r.name + "_sel." + r.ext);
  for (auto& r : recs)
    if (r.type == "on" && has(r.name, "off") && !isDone(r.name))
      emit(r, r.name + "_off." + r.ext, r.name + "_on." + r.ext);

  std::string err;
  fs::create_directories(fs::path(root + saveFile).parent_path(), ec);
  if (!engine::writeFileAtomic(root + saveFile, out, &err)) {
    engine::logLine("generateButtonPresets(): cannot write " + saveFile + ": " + err);
    return false;
  }
  return true;
}

// ---- the reader ---------------------------------------------------------------------------------

namespace {

// Reads one value of the forms the generator writes: a number, true/false, '...' or "..." text
// (with \\, \', \", \n, \r escapes) or { n, n, ... }. False for anything else.
bool readValue(std::string_view s, Value& out) {
  auto trimmed = mirn::str::trim(std::string(s));
  std::string_view v = trimmed;
  if (v == "true" || v == "false") {
    out = Value(v == "true");
    return true;
  }
  if (!v.empty() && (v[0] == '\'' || v[0] == '"')) {
    char q = v[0];
    std::string text;
    size_t i = 1;
    for (; i < v.size() && v[i] != q; ++i) {
      if (v[i] != '\\') {
        text += v[i];
        continue;
      }
      if (++i >= v.size()) return false;
      char e = v[i];
      if (e == 'n') text += '\n';
      else if (e == 'r') text += '\r';
      else if (e == '\\' || e == '\'' || e == '"') text += e;
      else return false;
    }
    if (i != v.size() - 1) return false;  // text must end at the closing quote
    out = Value(text);
    return true;
  }
  if (v.size() >= 2 && v.front() == '{' && v.back() == '}') {
    auto t = Table::make();
    std::string inner(v.substr(1, v.size() - 2));
    if (mirn::str::trim(inner).empty()) {
      out = Value(t);
      return true;
    }
    std::stringstream ss(inner);
    for (std::string piece; std::getline(ss, piece, ',');) {
      double n;
      if (!engine::textToNumber(mirn::str::trim(piece), n)) return false;
      t->push(Value(n));
    }
    out = Value(t);
    return true;
  }
  double n;
  if (engine::textToNumber(v, n)) {
    out = Value(n);
    return true;
  }
  return false;
}

// "prefix.key = value" for prefix base_params or params.
bool readAssignment(const std::string& line, const std::string& prefix, std::string& key, Value& v) {
  if (line.rfind(prefix + ".", 0) != 0) return false;
  auto eq = line.find(" = ");
  if (eq == std::string::npos) return false;
  key = line.substr(prefix.size() + 1, eq - prefix.size() - 1);
  return isIdentifier(key) && readValue(std::string_view(line).substr(eq + 3), v);
}

}  // namespace

bool loadButtonPresets(const std::string& file) {
  std::string path = !file.empty() && file[0] == '/' ? file : engine::dirPath(engine::Dir::Resource) + "/" + file;
  auto read = engine::readFile(path);
  if (!read) {
    engine::logLine("loadButtonPresets(): cannot read " + file);
    return false;
  }
  const std::string& text = *read;
  TableRef base, params;
  std::vector<std::pair<std::string, TableRef>> presets;
  std::stringstream ss(text);
  int n = 0;
  for (std::string line; std::getline(ss, line);) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string key;
    Value v;
    auto fail = [&] {
      engine::logLine("loadButtonPresets(): " + file + " line " + std::to_string(n) +
                      " is not a statement the generator writes; nothing registered");
      return false;
    };
    if (line.empty() || line.rfind("--", 0) == 0) continue;
    if (line.rfind("local mgr = require ", 0) == 0) {
      if (!readValue(line.substr(20), v) || !v.isString()) return fail();
    } else if (line == "local base_params = {}") {
      base = Table::make();
    } else if (line == "local params = {}") {
      params = Table::make();
    } else if (line == "local params = table.shallowCopy( base_params )") {
      if (!base) return fail();
      params = mirn::tbl::shallowCopy(base);
    } else if (base && !params && readAssignment(line, "base_params", key, v)) {
      base->set(key, v);
    } else if (params && readAssignment(line, "params", key, v)) {
      params->set(key, v);
    } else if (params && line.rfind("mgr:addButtonPreset( ", 0) == 0 && line.size() > 31 &&
               line.compare(line.size() - 10, 10, ", params )") == 0) {
      if (!readValue(std::string_view(line).substr(21, line.size() - 31), v) || !v.isString()) return fail();
      presets.emplace_back(v.asString(), params);
      params = nullptr;
    } else {
      return fail();
    }
  }
  for (auto& [name, rec] : presets) addButtonPreset(name, rec);
  return true;
}

// ---- the row layout -------------------------------------------------------------------------------

void positionButtons(const std::vector<GroupRef>& buttons, double tween, const TableRef& params) {
  if (buttons.empty() || !buttons[0]) return;
  const double n = static_cast<double>(buttons.size());
  const double bw = buttons[0]->contentWidth();
  const double gap = tween >= 0 ? tween : std::floor((fullw - n * bw) / (n + 1));
  double x = centerX - (n * bw + (n - 1) * gap) / 2 + bw / 2;
  for (auto& b : buttons) {
    if (b && b->isValid()) {
      if (!params) {
        b->setX(x);
        resetStartPosition(b);
      } else {
        if (params->get("time").isNil()) params->set("time", 500);
        if (params->get("transition").isNil()) params->set("transition", "outBack");
        params->set("x", x);
        std::weak_ptr<engine::Group> weak = b;
        params->set("onComplete", Value(engine::fn([weak] {
                      if (auto s = weak.lock()) resetStartPosition(s);
                    })));
        engine::transition::to(Value(ObjRef(b)), mirn::tbl::shallowCopy(params));
      }
    }
    x += bw + gap;
  }
}

namespace {
Value buttonUtilsTable() {
  auto t = Table::make();
  bind::add(t, {
      {"generateButtonPresets", bind::fn(generateButtonPresets)},
      // The file is a text as the script layer prints any value (nil: "nil").
      {"loadButtonPresets", bind::fn([](const Value& file) { return loadButtonPresets(file.toString()); })},
      // A list of buttons; the spacing is taken only as a number.
      {"positionButtons", bind::fn([](const TableRef& list, bind::NumberOnly tween, const TableRef& params) {
         std::vector<GroupRef> bs;
         if (list)
           for (const Value& b : list->listPart()) bs.push_back(asGroup(b));
         positionButtons(bs, *tween, params);
       }, bind::NumberOnly(kEvenGaps), TableRef())},
  });
  return Value(t);
}
const bool reg = engine::registerModule("mirn2/core/interfaces/button_utils", buttonUtilsTable);
}  // namespace

}  // namespace mirn::ifc
