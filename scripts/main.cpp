// The app's start-up.
#include "scripts/main.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/platform/audio.h"
#include "engine/core/loop.h"
#include "engine/display/image.h"
#include "engine/core/events.h"
#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/physics/physics.h"
#include "engine/ui/scene.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/files/QXFiles_systemTemporary.h"
#include "mirn2/extras/files/QXFiles_util.h"
#include "mirn2/extras/persist.h"
#include "mirn2/loadMIRN.h"
#include "scripts/busy.h"
#include "scripts/common.h"
#include "scripts/serverWorks.h"

namespace zv {

using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

namespace fs = std::filesystem;

// Links in the part of the path that exists are resolved, and trailing slashes go, except for the
// root itself, so "/tmp/" and "/tmp" compare equal. If resolving fails, the path is used as given.
std::string canonical(const std::string& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(fs::path(p), ec);
  std::string s = ec ? p : c.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Equal paths count as inside. The character after the prefix must be a slash, so "/tmp/a" is
// inside "/tmp" but "/tmpfoo" is not; the root ends in its own slash and needs the separate case.
bool isInside(const std::string& inner, const std::string& outer) {
  return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                            (outer == "/" || inner[outer.size()] == '/'));
}

// Folders that are never the app's own: emptying one of them (or a folder holding one) would
// destroy what is not ours.
std::vector<std::string> sharedFolders() {
  std::vector<std::string> out{"/", "/tmp", "/var/tmp", "/dev/shm", "/var", "/usr", "/etc", "/home", "/root", "/run"};
  for (const char* env : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    if (const char* v = std::getenv(env); v && *v) out.push_back(v);
  std::error_code ec;
  // On an error this adds an empty string, which emptyTemporary skips.
  out.push_back(fs::temp_directory_path(ec).string());
  return out;
}

void log(const std::string& line) { engine::logLine("main: " + line); }

// A failed load is only logged, so start-up goes on with the remaining modules.
void loadModule(const char* path) {
  bool ok = false;
  std::string err;
  engine::require(path, &ok, &err);
  if (!ok) log(std::string("could not load ") + path + ": " + err);
}

}  // namespace

bool emptyTemporary(const std::string& root) {
  if (root.empty()) {
    log("temporary purge refused: no folder given");
    return false;
  }
  // Kept apart from the canonical form, which has links already resolved and could not show that
  // root is one. Trailing slashes are cut because "link/" would name the link's target.
  std::string raw = root;
  while (raw.size() > 1 && raw.back() == '/') raw.pop_back();
  const std::string own = canonical(engine::dirPath(engine::Dir::Temporary));
  const std::string given = canonical(root);
  if (given != own) {
    log("temporary purge refused: " + root + " is not the app's temporary folder");
    return false;
  }
  if (engine::isSymlink(raw) || !engine::isDirectory(given)) {
    log("temporary purge refused: " + root + " is not a plain folder");
    return false;
  }
  std::vector<std::string> guarded = sharedFolders();
  guarded.push_back(engine::dirPath(engine::Dir::Documents));
  guarded.push_back(engine::dirPath(engine::Dir::Resource));
  for (const std::string& g : guarded) {
    if (g.empty()) continue;
    std::string c = canonical(g);
    // The order of arguments matters: the shared folder is tested for lying inside the given one.
    // With "/home/u" shared, "/home" is refused, while "/tmp/app" passes the "/tmp" entry because
    // it lies below it.
    if (isInside(c, given)) {
      log("temporary purge refused: " + root + " is (or holds) the shared folder " + c);
      return false;
    }
  }
  auto names = mirn::files::util::getFilesInFolder(root);
  // No listing means there is nothing to remove, which counts as success.
  if (!names) return true;
  std::string prefix = raw == "/" ? raw : raw + "/";
  for (const std::string& name : *names) mirn::files::util::rmFile(prefix + name);  // rmFile reports failures
  return true;
}

// The kit's root must resolve to the same folder as the engine's, or emptyTemporary refuses it.
bool purgeTemporary() { return emptyTemporary(mirn::files::temporary::getRoot()); }

void decodeAfterFirstFrame() {
  engine::deferImageDecoding(true);
  engine::audio::deferDecoding(true);
  // Holds the id of the pending frame stage, 0 when there is none. A second call before the stage
  // has run adds no other; the stage removes itself and sets 0, so a later call can defer again.
  static int stage = 0;
  if (stage) return;
  stage = engine::addFrameStage(engine::stages::kStartupDecoding, "start-up decoding", [](double) {
    engine::deferImageDecoding(false);
    engine::audio::deferDecoding(false);
    engine::removeFrameStage(stage);
    stage = 0;
  });
}

bool appMain(const BuildSwitches& switches) {
  static bool ran = false;
  if (ran) return false;
  // Set before any work, so a call made while start-up is still running also returns false.
  ran = true;

  // 1. Build switches.
  productionMode = switches.productionMode;
  supplyCreds = productionMode ? false : switches.supplyCreds;
  // The purge is off only when both switches are false; production mode overrides
  // enableTemporaryPurge, as it does supplyCreds.
  const bool enableTemporaryPurge = productionMode || switches.enableTemporaryPurge;
  if (productionMode) engine::setPrintHandler(nullptr);

  // 2. Unbuffered output; the desktop simulator draws no status bar, so there is none to hide.
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  // 3. The kit.
  loadModule("mirn2/loadMIRN");
  if (!mirn::init(Table::make())) log("the kit did not start completely");

  // 4. Font globals.
  fontN = kRegularFont;
  fontB = kBoldFont;
  // The names are set twice, as C++ variables for native code such as the presets and as kit
  // globals.
  mirn::setGlobal("fontN", fontN);
  mirn::setGlobal("fontB", fontB);

  // 5. Only the app's effects module plays the game's sounds.
  TableRef soundMgr = mirn::kit()->sub("soundMgr");
  // Without a sound manager this stays an empty value, which is not a function, so the case is
  // logged instead of called.
  Value stopListener = soundMgr ? soundMgr->get("stopListener") : Value();
  if (stopListener.isFunction()) stopListener();
  else log("the kit's sound manager is not loaded; nothing to stop");

  // 6. The app's modules (the scene manager is part of the engine).
  for (const char* m : {"scripts/presets", "scripts/common", "scripts/busy", "scripts/serverWorks", "scripts/effects"})
    loadModule(m);

  // 7.
  busy::create();

  // 8. Persisted settings; first what writes cut short by a kill left in documents.
  engine::removeStaleTemporaryFiles(engine::dirPath(engine::Dir::Documents));
  namespace persist = mirn::persist;
  persist::reset(persisted::songInfoFile);
  persist::setDefault(persisted::mySongsFile, persisted::mySongs, Table::make());
  persist::setDefault(persisted::settingsFile, persisted::rememberMe, true);
  persist::setDefault(persisted::settingsFile, persisted::soundEn, true);
  // Written with set, unlike the defaults above, so every start-up puts it back to false.
  persist::set(persisted::settingsFile, persisted::showedInstr, false);

  // 9.
  engine::audio::setVolume(persist::get(persisted::settingsFile, persisted::soundEn).truthy() ? 1 : 0, 0);

  // 10.
  engine::physics::start();
  engine::physics::setGravity(0, 0);

  // 11. Downloaded songs and photos never outlive a run.
  if (enableTemporaryPurge) {
    // The purge runs now and again at exit; the one now also clears what a run that ended without
    // an applicationExit event left behind.
    mirn::listen("system", engine::fn([](const engine::Args& a) {
      if (!a.empty() && a[0].get("type") == Value("applicationExit")) purgeTemporary();
    }));
    purgeTemporary();
  }

  // 12.
  engine::scene::gotoScene("scenes/splash");

  // 13.
  if (common()->get("serverWorksEn").truthy()) mirn::nextFrame(std::function<void()>([] { serverWorks::requestAuth(); }));
  return true;
}

namespace {
// The result of appMain is dropped, so the module's value is true even when start-up had already
// run.
const bool registered = engine::registerModule("main", [] {
  appMain();
  return Value(true);
});
}  // namespace

}  // namespace zv
