// The files object: computes the roots once, in the order the sub-modules need them.
#include "mirn2/extras/files.h"

#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/files/QXFiles_desktop.h"
#include "mirn2/extras/files/QXFiles_systemDocuments.h"
#include "mirn2/extras/files/QXFiles_systemResource.h"
#include "mirn2/extras/files/QXFiles_systemTemporary.h"
#include "mirn2/extras/files/QXFiles_util.h"
#include "mirn2/loadMIRN.h"

namespace mirn::files {

using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

constexpr const char* kPath = "mirn2/extras/files";
constexpr const char* kTestsPath = "mirn2/extras/files/QXFiles_tests";

std::string env(const char* name) {
  std::string v;
  engine::getEnv(name, v);
  return v;
}

// The user name on macOS: $USER, else the last part of $HOME, else $LOGNAME.
std::string userName() {
  if (std::string u = env("USER"); !u.empty()) {
    engine::logLine("Found $USER == " + u);
    return u;
  }
  if (std::string home = env("HOME"); !home.empty()) {
    engine::logLine("Found $HOME == \t" + home);
    TableRef parts = str::split(home, "/");
    if (parts && parts->length() > 0) {
      std::string u = parts->get(static_cast<int>(parts->length())).toString();
      engine::logLine("Got USER from $HOME == " + u);
      return u;
    }
  }
  if (std::string u = env("LOGNAME"); !u.empty()) {
    engine::logLine("Got USER from $LOGNAME == " + u);
    return u;
  }
  return "";
}

// What stands before "AppData" in %appdata% (the home folder with its separator), or the
// whole value when it holds no "AppData".
std::pair<std::string, bool> windowsHome() {
  std::string appdata = env("appdata");
  size_t at = appdata.find("AppData");
  if (at == std::string::npos) return {appdata, false};
  return {appdata.substr(0, at), true};
}

std::string userFolder(const char* name, bool testDocuments) {
  if (onWin) {
    auto [home, found] = windowsHome();
    if (!found) return home;
    if (testDocuments) return home + (util::isFolder(home + "Documents") ? "Documents" : "My Documents");
    return home + name;
  }
  if (onOSX) {
    std::string user = userName();
    return user.empty() ? "TBD" : "/Users/" + user + "/" + name;
  }
  return "";
}

TableRef build() {
  auto f = Table::make();
  util::attach(f);
  std::string sep = separator();
  f->set("documentsRoot", engine::dirPath(engine::Dir::Documents) + sep);
  std::string startup = engine::pathFor(kStartupFile, engine::Dir::Resource);
  f->set("resourceRoot", engine::isRegularFile(startup) ? startup.substr(0, startup.size() - std::string(kStartupFile).size())
                                                        : std::string());
  f->set("temporaryRoot", engine::dirPath(engine::Dir::Temporary) + sep);
  f->set("myDocumentsRoot", userFolder("Documents", true) + sep);
  f->set("desktopRoot", userFolder("Desktop", false) + sep);
  documents::attach(f);
  resource::attach(f);
  temporary::attach(f);
  desktop::attach(f);
  if (engine::moduleKnown(kTestsPath)) {
    Value tests = engine::require(kTestsPath);
    Value attach = tests.get("attach");
    if (attach.isFunction()) attach(Value(f));
    else f->set("tests", tests);
  }
  return f;
}

const bool reg = engine::registerModule(kPath, [] {
  TableRef f = build();
  kit()->set("files", Value(f));
  return Value(f);
});

}  // namespace

TableRef object() {
  Value v = engine::require(kPath);
  return v.isTable() ? v.table() : Table::make();
}

std::string separator() { return onWin ? "\\" : "/"; }
std::string documentsRoot() { return object()->str("documentsRoot"); }
std::string resourceRoot() { return object()->str("resourceRoot"); }
std::string temporaryRoot() { return object()->str("temporaryRoot"); }
std::string myDocumentsRoot() { return object()->str("myDocumentsRoot"); }
std::string desktopRoot() { return object()->str("desktopRoot"); }

}  // namespace mirn::files
