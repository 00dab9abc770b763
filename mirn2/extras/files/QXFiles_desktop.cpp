// Desktop operations: paths under the user's folders, the file browser, drive letters.
#include "mirn2/extras/files/QXFiles_desktop.h"

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/files.h"
#include "mirn2/extras/files/QXFiles_util.h"

namespace mirn::files::desktop {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
constexpr const char* kPath = "mirn2/extras/files/QXFiles_desktop";

TableRef& filesObject() {
  static TableRef f;
  return f;
}
std::string field(const char* name) {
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

using engine::arg;
std::string text(const Args& a, size_t i) {
  Value v = arg(a, i);
  return v.isNil() ? std::string() : v.isString() ? v.asString() : v.toString();
}
}  // namespace

std::string getDesktopRoot() { return field("desktopRoot"); }
std::string getDesktopPath(const std::string& rel) { return util::repairPath(getDesktopRoot() + rel); }
std::string getMyDocumentsRoot() { return field("myDocumentsRoot"); }
std::string getMyDocumentsPath(const std::string& rel) { return util::repairPath(getMyDocumentsRoot() + rel); }
std::string getDrivePath(const std::string& path, bool forceForward) { return util::repairPath(path, forceForward); }

bool explore(const std::string& pathIn) {
  std::string path = util::repairPath(pathIn);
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
  for (char c = 'c'; c <= 'z'; ++c) {
    std::string drive = std::string(1, c) + ":/";
    if (util::exists(drive)) out.push_back(drive);
  }
  return out;
}

void attach(const TableRef& files) {
  filesObject() = files;
  if (files) files->set("desktop", engine::require(kPath));
}

namespace {
const bool reg = engine::registerModule(kPath, [] {
  auto t = Table::make();
  t->set("getDesktopRoot", engine::fn([] { return getDesktopRoot(); }));
  t->set("getDesktopPath", engine::fn([](const Args& a) { return getDesktopPath(text(a, 0)); }));
  t->set("getMyDocumentsRoot", engine::fn([] { return getMyDocumentsRoot(); }));
  t->set("getMyDocumentsPath", engine::fn([](const Args& a) { return getMyDocumentsPath(text(a, 0)); }));
  t->set("getDrivePath", engine::fn([](const Args& a) { return getDrivePath(text(a, 0), arg(a, 1).truthy()); }));
  t->set("explore", engine::fn([](const Args& a) { return explore(text(a, 0)); }));
  // Two results in the script layer (the list and its length); the list here.
  t->set("discoverWindowsDrives", engine::fn([] {
           auto list = Table::make();
           for (auto& d : discoverWindowsDrives()) list->push(Value(d));
           return Value(list);
         }));
  t->set("attach", engine::fn([](const Args& a) { attach(arg(a, 0).isTable() ? arg(a, 0).table() : nullptr); }));
  return Value(t);
});
}  // namespace

}  // namespace mirn::files::desktop
