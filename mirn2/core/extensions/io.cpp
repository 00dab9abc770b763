// File-library additions over engine/files.
#include "mirn2/core/extensions/io.h"

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/loadMIRN.h"

namespace mirn::io {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

Dir dirFromValue(const Value& v, Dir def) {
  if (v.isNil()) return def;
  const std::string& s = v.asString();
  if (s == "ResourceDirectory") return Dir::Resource;
  if (s == "DocumentsDirectory") return Dir::Documents;
  if (s == "TemporaryDirectory") return Dir::Temporary;
  engine::logLine("io: unknown base directory '" + v.toString() + "'");
  return def;
}

std::string repairPathFor(const std::string& path, const std::string& platformName) {
  std::string out = path;
  if (platformName == "Mac OS X" || platformName == "Android") {
    for (auto& c : out)
      if (c == '\\') c = '/';
    std::string once;
    for (size_t i = 0; i < out.size(); ++i) {
      once += out[i];
      if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/') ++i;
    }
    out = once;
  } else if (platformName == "Win") {
    for (auto& c : out)
      if (c == '/') c = '\\';
  }
  return out;
}

namespace {
// The running system is told once, when the module loads.
std::string& loadedPlatform() {
  static std::string p = engine::device().platformName;
  return p;
}
}  // namespace

std::string repairPath(const std::string& path) { return repairPathFor(path, loadedPlatform()); }

bool exists(const std::string& fileName, Dir base) {
  std::string p = engine::pathFor(fileName, base);
  return !p.empty() && engine::fileExists(repairPath(p));
}

std::optional<std::string> readFile(const std::string& fileName, Dir base) {
  std::string p = engine::pathFor(fileName, base);
  if (p.empty()) return std::nullopt;
  return engine::readFile(repairPath(p));
}

void writeFile(const std::string& data, const std::string& fileName, Dir base) {
  std::string p = engine::pathFor(fileName, base);
  if (p.empty()) return;
  std::string err;
  if (!engine::writeFileAtomic(repairPath(p), data, &err))
    engine::logLine("io.writeFile: cannot write '" + fileName + "': " + err);
}

bool appendFile(const std::string& data, const std::string& fileName, Dir base) {
  std::string p = engine::pathFor(fileName, base);
  if (p.empty()) return false;
  std::string err;
  if (!engine::appendFile(p, data, &err)) engine::logLine("io.appendFile: cannot append to '" + fileName + "': " + err);
  return true;
}

TableRef readFileTable(const std::string& fileName, Dir base) {
  auto out = Table::make();
  auto text = readFile(fileName, base);
  if (!text) return out;
  size_t pos = 0;
  while (pos < text->size()) {
    size_t nl = text->find('\n', pos);
    if (nl == std::string::npos) nl = text->size();
    out->push(Value(str::trim(std::string_view(*text).substr(pos, nl - pos))));
    pos = nl + 1;
  }
  return out;
}

bool mkdir(const std::string& dirName, Dir base) {
  std::string p = engine::pathFor(dirName, base);
  if (p.empty()) return false;
  return engine::makeDirectory(repairPath(p));
}

std::string cleanFileName(const std::string& name) {
  static const std::string drop = " `'[]{}()!^%&$#@*=";
  std::string out;
  for (char c : name)
    if (drop.find(c) == std::string::npos) out += c;
  return out;
}

namespace {
std::string argText(const Args& a, size_t i) {
  if (i >= a.size() || a[i].isNil()) return "";
  return a[i].isString() ? a[i].asString() : a[i].toString();
}
Dir argDir(const Args& a, size_t i) { return dirFromValue(i < a.size() ? a[i] : Value()); }

const bool reg = engine::registerModule("mirn2/core/extensions/io", [] {
  auto lib = library("io");
  loadedPlatform() = engine::device().platformName;
  lib->set("repairPath", engine::fn([](const Args& a) { return repairPath(argText(a, 0)); }));
  lib->set("exists", engine::fn([](const Args& a) { return exists(argText(a, 0), argDir(a, 1)); }));
  lib->set("cleanFileName", engine::fn([](const Args& a) { return cleanFileName(argText(a, 0)); }));
  // These may exist already in the file library; the first definition stays.
  auto once = [&](const char* name, engine::FnRef f) {
    if (lib->has(name)) engine::logLine(std::string("ERROR! io.") + name + "() exists already");
    else lib->set(name, Value(f));
  };
  once("readFile", engine::fn([](const Args& a) {
    auto t = readFile(argText(a, 0), argDir(a, 1));
    return t ? Value(*t) : Value();
  }));
  once("writeFile", engine::fn([](const Args& a) { writeFile(argText(a, 0), argText(a, 1), argDir(a, 2)); }));
  once("appendFile", engine::fn([](const Args& a) {
    return appendFile(argText(a, 0), argText(a, 1), argDir(a, 2)) ? Value() : Value(false);
  }));
  once("readFileTable", engine::fn([](const Args& a) { return readFileTable(argText(a, 0), argDir(a, 1)); }));
  once("mkdir", engine::fn([](const Args& a) { return mkdir(argText(a, 0), argDir(a, 1)) ? Value(true) : Value(); }));
  return Value(lib);
});
}  // namespace

}  // namespace mirn::io
