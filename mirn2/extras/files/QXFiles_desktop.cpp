// Desktop operations: paths under the user's folders, the file browser, drive letters.
#include "mirn2/extras/files/QXFiles_desktop.h"

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/files.h"
#include "mirn2/extras/files/QXFiles_util.h"

namespace mirn::files::desktop {

using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
// Builds paths under the user's Desktop and documents folders from the root fields of a files
// object, opens a path in the system's file browser and probes for drives. The files object is
// shared state of this file: attach() sets it, and field() reads it for each root lookup. The root
// fields must be filled in before a path is asked for, which the files module does before it
// attaches this one.
constexpr const char* kPath = "mirn2/extras/files/QXFiles_desktop";

TableRef& filesObject() {
  static TableRef f;
  return f;
}
std::string field(const char* name) {
  // Before attach(), or after attach(nullptr), the lookup falls back on the kit's own files
  // object, which loads the files module if needed.
  TableRef f = filesObject() ? filesObject() : files::object();
  return f->str(name);
}

// The file browser of the system this build runs on.
const char* browserProgram() {
#if defined(_WIN32)
  return "explorer";
#elif defined(__APPLE__)
  return "open";
#else
  return "xdg-open";
#endif
}
}  // namespace

std::string getDesktopRoot() { return field("desktopRoot"); }
// Nothing is put between the two parts, so the root must end in its separator: "/home/u/Desktop/"
// and "a.txt" give "/home/u/Desktop/a.txt".
std::string getDesktopPath(const std::string& rel) { return util::repairPath(getDesktopRoot() + rel); }
std::string getMyDocumentsRoot() { return field("myDocumentsRoot"); }
std::string getMyDocumentsPath(const std::string& rel) { return util::repairPath(getMyDocumentsRoot() + rel); }
std::string getDrivePath(const std::string& path, bool forceForward) { return util::repairPath(path, forceForward); }

bool explore(const std::string& pathIn) {
  std::string path = util::repairPath(pathIn);
  // The platform flags are read at run time, while browserProgram() is fixed when the code is
  // built; on other platforms nothing is started.
  if (!onWin && !onOSX) return false;
  const char* program = browserProgram();
  engine::logLine(std::string("explore: ") + program + " " + path);
  std::string err;
  if (engine::startProgram(program, {path}, &err)) return true;
  engine::logLine(std::string("explore: cannot start ") + program + ": " + err);
  return false;
}

std::vector<std::string> discoverWindowsDrives() {
  std::vector<std::string> out;
  // Starts at c, so "a:/" and "b:/" are not probed. With only c and e present the result is "c:/",
  // "e:/".
  for (char c = 'c'; c <= 'z'; ++c) {
    std::string drive = std::string(1, c) + ":/";
    if (util::exists(drive)) out.push_back(drive);
  }
  return out;
}

void attach(const TableRef& files) {
  // Stored before require(), so the files object is already in place when this module's table is
  // fetched.
  filesObject() = files;
  if (files) files->set("desktop", engine::require(kPath));
}

namespace {
const bool reg = engine::registerModule(kPath, [] {
  auto t = Table::make();
  bind::add(t, {
      {"getDesktopRoot", bind::fn(getDesktopRoot)},
      {"getDesktopPath", bind::fn(getDesktopPath)},
      {"getMyDocumentsRoot", bind::fn(getMyDocumentsRoot)},
      {"getMyDocumentsPath", bind::fn(getMyDocumentsPath)},
      {"getDrivePath", bind::fn(getDrivePath)},
      {"explore", bind::fn(explore)},
      // Two results in the script layer (the list and its length); the list here.
      {"discoverWindowsDrives", bind::fn(discoverWindowsDrives)},
      {"attach", bind::fn(attach)},
  });
  return Value(t);
});
}  // namespace

}  // namespace mirn::files::desktop
