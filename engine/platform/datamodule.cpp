// Data modules by dotted path, cached for the run.
#include "engine/platform/datamodule.h"

#include <map>

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/tabletext.h"

namespace engine {

namespace {
// Checks a dotted path and turns it into a relative .lua name, reads and parses that file as table
// text, and keeps the value in one map for the whole process. Both the lookup and the disk read
// use the checked name, so a refused path touches neither.
std::map<std::string, Value>& cache() {
  static std::map<std::string, Value> c;
  return c;
}
}  // namespace

std::string dataModuleFile(const std::string& dottedPath) {
  std::string out, part;
  // Closes the part gathered so far; "a/b.c" becomes "a/b/c".
  auto flush = [&]() -> bool {
    if (part.empty()) return false;
    if (!out.empty()) out += '/';
    out += part;
    part.clear();
    return true;
  };
  for (char c : dottedPath) {
    // A NUL would end the name early in the C file calls.
    if (c == '\\' || c == '\0') return "";
    if (c == '.' || c == '/') {
      if (!flush()) return "";
    } else {
      part += c;
    }
  }
  if (!flush()) return "";
  return out + ".lua";
}

Value requireData(const std::string& dottedPath, std::string* err) {
  auto& c = cache();
  auto failWith = [&](const std::string& why) {
    logLine("data module '" + dottedPath + "': " + why);
    if (err) *err = why;
    return Value();
  };
  std::string file = dataModuleFile(dottedPath);
  if (file.empty()) return failWith("not a path inside the resource folder");
  // Keyed by file name, so "a.b" and "a/b" share one entry.
  if (auto it = c.find(file); it != c.end()) return it->second;
  auto text = readFile(pathFor(file, Dir::Resource));
  if (!text) return failWith("cannot read " + file);
  TableTextResult r = readTableText(*text);
  if (!r.ok()) return failWith(file + ": " + r.error);
  c.emplace(file, r.value);
  return r.value;
}

void clearDataModules() { cache().clear(); }

}  // namespace engine
