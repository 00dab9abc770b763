// The files object: computes the roots once, in the order the sub-modules need them.
#include "mirn2/extras/files.h"

#include <pwd.h>
#include <unistd.h>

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

// The home folder: $HOME, else the user's entry in the password file; "" when neither names a
// folder other than the file system's root.
std::string homeFolder() {
  std::string home = env("HOME");
  if (home.empty() || home == "/")
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home == "/" ? std::string() : home;
}

// A user folder on a Linux desktop: the XDG user folder of key (XDG_DESKTOP_DIR,
// XDG_DOCUMENTS_DIR) from user-dirs.dirs in the user's configuration folder, else the home
// folder's folder of that name. Without a home folder, the app's documents directory: the roots
// are where the file tests make folders, so they are never the file system's root.
std::string xdgUserFolder(const char* key, const char* name) {
  std::string home = homeFolder();
  if (home.empty()) return engine::dirPath(engine::Dir::Documents);
  std::string config = env("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home + "/.config";
  if (auto text = engine::readFile(config + "/user-dirs.dirs")) {
    // Lines of the form KEY="$HOME/relative" or KEY="/absolute"; the last one for a key counts.
    std::string found;
    size_t at = 0;
    while (at <= text->size()) {
      size_t nl = text->find('\n', at);
      std::string line = text->substr(at, nl == std::string::npos ? std::string::npos : nl - at);
      at = nl == std::string::npos ? text->size() + 1 : nl + 1;
      size_t b = line.find_first_not_of(" \t");
      if (b == std::string::npos || line[b] == '#') continue;
      std::string prefix = std::string(key) + "=\"";
      if (line.compare(b, prefix.size(), prefix) != 0) continue;
      size_t e = line.rfind('"');
      if (e <= b + prefix.size() - 1) continue;
      std::string value;
      for (size_t i = b + prefix.size(); i < e; ++i) {
        if (line[i] == '\\' && i + 1 < e) ++i;
        value += line[i];
      }
      if (value == "$HOME") found = home;
      else if (value.rfind("$HOME/", 0) == 0) found = home + value.substr(5);
      else if (value.size() > 1 && value[0] == '/') found = value;
    }
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    if (!found.empty() && found != "/") return found;
  }
  return home + "/" + name;
}

// The Linux desktop this runs on (not one of the phone or TV systems the simulator stands in for).
bool onLinuxDesktop() {
  return !oniOS && !onAndroid && !onAppleTV && !onWin && !onOSX && engine::device().platformName == "Linux";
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
  if (onLinuxDesktop()) {
    bool documents = std::string(name) == "Documents";
    return xdgUserFolder(documents ? "XDG_DOCUMENTS_DIR" : "XDG_DESKTOP_DIR", name);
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
