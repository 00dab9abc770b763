// Path-level file operations: path repair, whole files, folder trees, listings and JSON
// table files, on full paths.
#include "mirn2/extras/files/QXFiles_util.h"

#include <cstdio>
#include <filesystem>
#include <functional>

#include "engine/platform/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/core/pattern.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::files::util {

using engine::Args;
using engine::Table;

namespace {

TableRef& filesObject() {
  static TableRef f;
  return f;
}

void print(const std::string& s) { engine::logLine(s); }
// The script layer's print of two values: tab between them.
void print(const std::string& a, const std::string& b) { engine::logLine(a + "\t" + b); }

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  std::string out;
  size_t i = 0;
  for (size_t j; (j = s.find(from, i)) != std::string::npos; i = j + from.size()) out += s.substr(i, j - i) + to;
  return out + s.substr(i);
}

enum class Kind { Missing, File, Folder, Link, Other };

// What the entry itself is; a symbolic link is a link, whatever it points at.
Kind kindOf(const std::string& path) {
  if (engine::isSymlink(path)) return Kind::Link;
  if (engine::isDirectory(path)) return Kind::Folder;
  if (engine::isRegularFile(path)) return Kind::File;
  if (engine::fileExists(path)) return Kind::Other;
  return Kind::Missing;
}

// The path with links, "." and ".." resolved as far as it exists, without a final separator.
std::string canonical(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
  if (ec) p = fs::path(path).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool inside(const std::string& inner, const std::string& outer) {
  return outer == "/" ? inner.size() > 1 && inner[0] == '/' : inner.rfind(outer + "/", 0) == 0;
}

// The app's three directories and the two desktop folders: never removed, nor any folder
// that holds one of them.
bool isOrHoldsRoot(const std::string& path) {
  std::vector<std::string> roots = {engine::dirPath(engine::Dir::Documents), engine::dirPath(engine::Dir::Temporary),
                                    engine::dirPath(engine::Dir::Resource)};
  if (auto& f = filesObject())
    for (const char* k : {"documentsRoot", "resourceRoot", "temporaryRoot", "myDocumentsRoot", "desktopRoot"})
      if (f->get(k).isString()) roots.push_back(f->get(k).asString());
  std::string c = canonical(path);
  for (auto& r : roots) {
    if (r.empty()) continue;
    std::string rc = canonical(r);
    if (rc == c || inside(rc, c)) return true;
  }
  return false;
}

std::string reason(const std::string& err) { return err.empty() ? "unknown error" : err; }

Value securityFn(const char* name) {
  Value sec = kit()->get("security");
  return sec.isTable() ? sec.table()->get(name) : Value();
}

bool saveAs(const Value& t, const std::string& path, bool secure, bool indent) {
  if (secure && securityFn("getKeyString").call().isNil()) {
    print("saveTable: no encoding key; '" + path + "' is left as it was");
    return false;
  }
  std::string text = engine::json::encode(t, indent);
  if (text.empty()) return false;
  if (secure) {
    Value coded = securityFn("encode").call({Value(text)});
    if (!coded.isString()) return false;
    if (securityFn("decode").call({coded}) != Value(text)) {
      print("saveTable: the encoding key is not one-to-one; '" + path + "' is left as it was");
      return false;
    }
    text = coded.asString();
  }
  return writeFile(text, path);
}

}  // namespace

std::string repairPath(const std::string& path, bool forceForward) {
  std::string p = path;
  if (onOSX || onAndroid || forceForward) {
    p = replaceAll(p, "\\", "/");
  } else if (onWin) {
    p = replaceAll(p, "//", "/");
    p = replaceAll(p, "/", "\\");
  }
  return replaceAll(p, "//", "/");
}

bool isFolder(const std::string& path) { return engine::isDirectory(path); }
bool isFile(const std::string& path) { return engine::isRegularFile(path); }
bool exists(const std::string& path) { return !path.empty() && engine::fileExists(repairPath(path)); }

void dumpAttributes(const std::string& path) {
  auto attrs = Table::make();
  switch (kindOf(path)) {
    case Kind::Missing:
      tbl::print_r(Value(Table::make({{"result", path + " : not found?"}})));
      return;
    case Kind::Folder: attrs->set("mode", "directory"); break;
    case Kind::File: attrs->set("mode", "file"); break;
    case Kind::Link: attrs->set("mode", engine::isDirectory(path) ? "directory" : "file"); break;
    case Kind::Other: attrs->set("mode", "other"); break;
  }
  attrs->set("size", static_cast<double>(engine::fileSize(path)));
  attrs->set("modification", engine::fileModified(path));
  tbl::print_r(Value(attrs));
}

double size(const std::string& path) {
  if (!engine::isRegularFile(path)) return 0;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fclose(f);
  return n < 0 ? 0 : static_cast<double>(n);
}

std::optional<std::string> readFile(const std::string& path) {
  if (path.empty() || engine::isDirectory(path)) return std::nullopt;
  return engine::readFile(path);
}

bool writeFile(const std::string& content, const std::string& path) {
  std::string err;
  if (!path.empty() && engine::writeFileAtomic(path, content, &err)) return true;
  print("writeFile: cannot write '" + path + "': " + reason(err) + "; the earlier file is kept");
  return false;
}

bool appendFile(const std::string& data, const std::string& path) {
  std::string err;
  if (!path.empty() && engine::appendFile(path, data, &err)) return true;
  print("appendFile: cannot append to '" + path + "': " + reason(err));
  return false;
}

TableRef readFileToTable(const std::string& path) {
  auto out = Table::make();
  auto text = readFile(path);
  if (!text) return out;
  size_t i = 0;
  while (i < text->size()) {
    size_t j = text->find('\n', i);
    if (j == std::string::npos) j = text->size();
    std::string line = text->substr(i, j - i);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out->push(Value(line));
    i = j + 1;
  }
  return out;
}

bool cpFile(const std::string& src, const std::string& dst) {
  auto data = readFile(src);
  if (!data) {
    print("cpFile: cannot read '" + src + "'; '" + dst + "' is left as it was");
    return false;
  }
  return writeFile(*data, dst);
}

bool mvFile(const std::string& src, const std::string& dst) {
  std::string err;
  if (engine::renameFile(src, dst, &err)) return true;
  print("Tried to move/rename " + src + " to " + dst + " and failed: " + reason(err));
  return false;
}

bool rmFile(const std::string& path) {
  std::string err;
  bool ok = false;
  if (!path.empty() && kindOf(path) == Kind::Folder) {
    if (isOrHoldsRoot(path)) err = "it is an app or desktop root";
    else ok = engine::removeDirectory(path, &err);
  } else {
    ok = !path.empty() && engine::removeFile(path, &err);
  }
  if (!ok) print("Tried to remove " + path + " and failed: " + reason(err));
  return ok;
}

bool mkFolder(const std::string& path, bool makeFailOK) {
  if (exists(path)) return true;
  std::string err;
  if (!path.empty() && engine::makeDirectory(path, &err)) return true;
  if (!makeFailOK) print("Tried to make folder " + path + " and failed: " + reason(err));
  return false;
}

bool cpFolder(const std::string& srcIn, const std::string& dstIn) {
  std::string src = repairPath(srcIn, true), dst = repairPath(dstIn, true);
  if (!isFolder(src)) return false;
  std::string cs = canonical(src), cd = canonical(dst);
  if (cd == cs || inside(cd, cs)) {
    print("cpFolder: refused to copy " + src + " into itself (" + dst + ")");
    return false;
  }
  if (!mkFolder(dst, true)) return false;
  std::function<void(const std::string&)> walk = [&](const std::string& rel) {
    auto names = engine::listDirectory(src + rel);
    if (!names) return;
    for (auto& name : *names) {
      std::string r = repairPath(rel + "/" + name);
      std::string from = repairPath(src + r), to = repairPath(dst + r);
      switch (kindOf(from)) {
        case Kind::Folder:
          if (!mkFolder(to, true)) return;
          walk(r);
          break;
        case Kind::File: cpFile(from, to); break;
        case Kind::Link: print("cpFolder: skipped the symbolic link", r); break;
        default: print(" ERROR - what is: ", r); break;
      }
    }
  };
  walk("");
  return true;
}

bool mvFolder(const std::string& src, const std::string& dst) { return mvFile(src, dst); }

bool rmFolder(const std::string& path) {
  auto refuse = [] {
    print("Woah!  Looks like you're trying to wipe out a whole drive, my documents, or desktop! ");
    return false;
  };
  if (path.size() <= 3 || isOrHoldsRoot(path)) return refuse();
  if (kindOf(path) == Kind::Link) {
    print("rmFolder: refused " + path + ": it is a symbolic link, not a folder of its own");
    return false;
  }
  std::function<void(const std::string&)> walk = [&](const std::string& folder) {
    auto names = engine::listDirectory(folder);
    if (!names) return;
    for (auto& name : *names) {
      std::string full = repairPath(folder + "/" + name, true);
      std::string err;
      switch (kindOf(full)) {
        case Kind::Folder:
          walk(full);
          if (!engine::removeDirectory(full, &err)) print("Tried to remove folder " + full + " and failed: " + reason(err));
          break;
        case Kind::File:
        case Kind::Link: rmFile(full); break;  // a link goes, what it points at stays
        default: break;
      }
    }
  };
  walk(path);
  std::string err;
  if (!engine::removeDirectory(path, &err)) print("Tried to remove folder " + path + " and failed: " + reason(err));
  return true;
}

std::optional<std::vector<std::string>> getFilesInFolder(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::string err;
  auto names = engine::listDirectory(path, &err);
  if (!names) {
    print("getFilesInFolder: cannot list '" + path + "': " + reason(err));
    return std::vector<std::string>{};
  }
  std::erase(*names, std::string(".DS_Store"));
  return names;
}

TableRef findAllFiles(const std::string& path) {
  auto tree = Table::make();
  auto names = getFilesInFolder(path);
  if (!names) return tree;
  for (auto& n : *names) tree->set(n, Value(n));
  for (auto& n : *names) {
    std::string sub = path + "/" + n;
    if (kindOf(sub) == Kind::Folder) tree->set(n, Value(findAllFiles(sub)));
  }
  return tree;
}

TableRef flattenNames(const Value& tree, const std::string& sep, const std::string& prefix) {
  auto out = Table::make();
  if (!tree.isTable()) {
    std::string s = prefix + tree.toString();
    out->set(s, Value(s));
    return out;
  }
  std::function<void(const TableRef&, const std::string&)> walk = [&](const TableRef& t, const std::string& path) {
    for (auto& [k, v] : t->pairs()) {
      std::string name = path + k.toString();
      if (v.isTable()) walk(v.table(), name + sep);
      else out->set(name, Value(name));
    }
  };
  walk(tree.table(), prefix);
  return out;
}

TableRef getScriptFiles(const Value& tree) {
  auto out = Table::make();
  for (auto& [k, v] : flattenNames(tree, ".")->pairs()) {
    const std::string& name = v.asString();
    if (name.find(kScriptExtension) == std::string::npos) continue;
    std::string mod = replaceAll(name, kScriptExtension, "");
    out->set(mod, Value(mod));
  }
  return out;
}

TableRef getResourceFiles(const Value& tree) {
  auto out = Table::make();
  for (auto& [k, v] : flattenNames(tree, "/")->pairs())
    if (v.asString().find(kScriptExtension) == std::string::npos) out->set(k, v);
  return out;
}

TableRef keepFileTypes(const TableRef& set, const TableRef& extensions) {
  auto out = Table::make();
  if (!set) return out;
  std::vector<std::string> exts;
  if (extensions)
    for (size_t i = 1; i <= extensions->length(); ++i) {
      std::string e = replaceAll(extensions->get(static_cast<int>(i)).toString(), ".", "");
      extensions->set(static_cast<int>(i), Value(e));
      exts.push_back(e);
    }
  for (auto& [k, v] : set->pairs()) {
    std::string text = v.isString() ? v.asString() : v.toString();
    for (auto& e : exts)
      if (engine::pattern::find(text, "%." + e).match) {
        out->set(k, v);
        break;
      }
  }
  return out;
}

std::optional<std::string> findFileInPath(const std::string& folder, const std::string& fileName) {
  print("Looking for file: " + fileName + " in folder: " + folder);
  std::function<std::optional<std::string>(const std::string&)> walk =
      [&](const std::string& rel) -> std::optional<std::string> {
    auto names = engine::listDirectory(folder + rel);
    if (!names) return std::nullopt;
    for (auto& name : *names) {
      std::string r = repairPath(rel + "/" + name);
      std::string full = repairPath(folder + "/" + r);
      switch (kindOf(full)) {
        case Kind::Folder:
          if (auto found = walk(r)) {
            print("early abort");
            return repairPath(*found, true);
          }
          break;
        case Kind::File:
          if (name == fileName) {
            print("Found Tessel executable at ", full);
            return full;
          }
          break;
        case Kind::Link: break;  // not followed
        default: print(" ERROR - what is: ", r); break;
      }
    }
    return std::nullopt;
  };
  return walk("");
}

bool saveTable(const Value& t, const std::string& path, bool secure) { return saveAs(t, path, secure, false); }
bool prettySaveTable(const Value& t, const std::string& path, bool secure) { return saveAs(t, path, secure, true); }

Value loadTable(const std::string& path, bool secure) {
  auto text = readFile(path);
  if (!text) return Value();
  std::string plain = *text;
  if (secure) {
    Value d = securityFn("decode").call({Value(plain)});
    if (!d.isString()) return Value();
    plain = d.asString();
  }
  return engine::json::decode(plain);
}

// ---- dynamic form ---------------------------------------------------------------------------

namespace {

// The by-name writes and the folder copy and removal answer nothing when they worked and
// false when they did not.
template <class... P>
engine::FnRef failOrNil(bool (*f)(P...)) {
  return bind::fn([f](P... p) -> Value { return f(p...) ? Value() : Value(false); });
}

}  // namespace

TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {
      {"repairPath", bind::fn(repairPath)},
      {"isFolder", bind::fn(isFolder)},
      {"isFile", bind::fn(isFile)},
      {"exists", bind::fn(exists)},
      {"dumpAttributes", bind::fn(dumpAttributes)},
      {"size", bind::fn(size)},
      {"readFile", bind::fn(readFile)},
      {"writeFile", failOrNil(writeFile)},
      {"appendFile", failOrNil(appendFile)},
      {"readFileToTable", bind::fn(readFileToTable)},
      {"cpFile", bind::fn(cpFile)},
      {"mvFile", bind::fn(mvFile)},
      {"rmFile", bind::fn(rmFile)},
      {"mkFolder", bind::fn(mkFolder)},
      {"cpFolder", failOrNil(cpFolder)},
      {"mvFolder", bind::fn(mvFolder)},
      {"rmFolder", failOrNil(rmFolder)},
      {"getFilesInFolder", bind::fn(getFilesInFolder)},
      {"findAllFiles", bind::fn(findAllFiles)},
      {"flattenNames", bind::fn(flattenNames, std::string(kNameSeparator), std::string())},
      {"getScriptFiles", bind::fn(getScriptFiles)},
      {"getResourceFiles", bind::fn(getResourceFiles)},
      {"keepFileTypes", bind::fn(keepFileTypes)},
      // One result here: the path (true in a test), or nothing.
      {"findFileInPath", bind::fn(findFileInPath)},
      {"saveTable", bind::fn(saveTable)},
      {"prettySaveTable", bind::fn(prettySaveTable)},
      {"loadTable", bind::fn(loadTable)},
  });
  return t;
}

void attach(const TableRef& files) {
  filesObject() = files;
  if (files) files->set("util", engine::require("mirn2/extras/files/QXFiles_util"));
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/files/QXFiles_util", [] {
  TableRef t = moduleTable();
  bind::add(t, {{"attach", bind::fn(attach)}});
  return Value(t);
});
}  // namespace

}  // namespace mirn::files::util
