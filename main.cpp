// zorvelia: the game on the desktop phone simulator. Starts the engine (device profile, loop,
// front end, audio, HTTPS authorities), runs the app's start-up and then the loop, in a window
// or headless, optionally driven by a script of touches, keys, waits and checks.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "engine/ui/alert.h"
#include "engine/platform/audio.h"
#include "engine/platform/files.h"
#include "engine/platform/http.h"
#include "engine/display/image.h"
#include "engine/ui/input.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/display/render.h"
#include "engine/ui/scene.h"
#include "engine/platform/system.h"
#include "engine/display/text.h"
#include "engine/ui/textfield.h"
#include "mirn2/core/extensions/math.h"
#include "scripts/main.h"
#include "scriptrun.h"

namespace {

// Checks the options and the whole script before the loop and the renderer start, so a mistake in
// either ends the run without opening a window. The service flags then go into the environment,
// the folders are set and the settings are loaded, and only after that do the loop, renderer,
// audio and app start. With a script, runScript works through the commands and runFor makes loop
// time pass between them; without one, the engine's own loop runs until it is asked to quit. Both
// ways end in the same shut-down.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitCheckFailed = 3;

const char* kUsage = R"(usage: zorvelia [options]

Starts the game in a window (the desktop phone simulator), or headless with --headless.

  --device NAME          device profile to simulate (see the list below)
  --base-url URL         the service's base URL (also ZORVEL_BASE_URL)
  --client-id ID         client credential id of the token request (also ZORVEL_CLIENT_ID)
  --client-secret S      client credential secret (also ZORVEL_CLIENT_SECRET; prefer the
                         environment: command lines are visible to other users)
  --ca-file F            trusted certificate authorities for HTTPS (also ZORVEL_CA_FILE)
  --docs-dir DIR         the app's documents folder (created when missing)
  --temp-dir DIR         the app's temporary folder (created when missing; emptied at start and exit)
  --headless             no window: draw into memory
  --script FILE          run a script of commands (below); the run ends with the script.
                         Headless scripted runs use a virtual clock that advances in small steps
                         while network transfers make progress.
  --screenshot-at MS P   save a PNG of the frame drawn at MS milliseconds to P (repeatable)
  --quit-after MS        end the run after MS milliseconds
  --help                 this text

Script commands, one per line (blank lines and lines starting with # are skipped):
  wait MS                       let MS milliseconds of loop time pass
  tap X Y                       a touch that begins and ends at content point X, Y
  touch began|moved|ended X Y [ID]
  type TEXT                     type TEXT into the field with the keyboard focus
  return                        the keyboard's Return on the focused field
  key NAME                      a key press (down, then up): "escape", "back", "a", ...
  alert-press N                 press button N (from 1) of the open alert
  screenshot PATH               save a PNG of the current frame
  expect-scene NAME             fail unless NAME is the current scene
  wait-scene NAME MAXMS         wait until NAME is the current scene; fail after MAXMS
  wait-alert MAXMS              wait until an alert is open; fail after MAXMS
  quit                          end the run

Exit status: 0 success, 2 bad options or script, 3 a script check failed.
)";

// An empty string means the option was not given, so passing an empty value has the same effect as
// leaving the option out.
struct Options {
  std::string device;
  std::string baseUrl, clientId, clientSecret, caFile;
  std::string docsDir, tempDir;
  bool headless = false;
  std::string script;
  std::vector<std::pair<double, std::string>> screenshots;
  // Negative means no time limit. The command line cannot produce it, because number refuses
  // negative input, and 0 is a real limit.
  double quitAfter = -1;
};

void fail(const std::string& msg) { std::fprintf(stderr, "zorvelia: %s\n", msg.c_str()); }

// A NaN is refused too, as it compares false with 0. Test the result before using out, which may
// hold the refused number.
bool number(const std::string& s, double& out) { return engine::textToNumber(s, out) && out >= 0; }

std::string deviceNames() {
  std::string out;
  for (const auto& d : engine::deviceProfiles()) out += (out.empty() ? "" : ", ") + d.name;
  return out;
}

// 0 to go on, otherwise the exit status.
int parse(int argc, char** argv, Options& o) {
  std::vector<std::string> a(argv + 1, argv + argc);
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string& f = a[i];
    // Takes the next argument as it stands, even one that starts with dashes, and moves the loop
    // past it. When none follows, into keeps its old value.
    auto value = [&](std::string& into) {
      if (i + 1 >= a.size()) {
        fail(f + " needs a value");
        return false;
      }
      into = a[++i];
      return true;
    };
    if (f == "--help" || f == "-h") {
      std::printf("%s\nDevice profiles: %s\n", kUsage, deviceNames().c_str());
      // Lies outside the exit statuses, so that main can tell a finished --help, which exits with
      // 0, from the 0 that means go on.
      return -1;
    } else if (f == "--headless") {
      o.headless = true;
    } else if (f == "--device") {
      if (!value(o.device)) return kExitUsage;
    } else if (f == "--base-url") {
      if (!value(o.baseUrl)) return kExitUsage;
    } else if (f == "--client-id") {
      if (!value(o.clientId)) return kExitUsage;
    } else if (f == "--client-secret") {
      if (!value(o.clientSecret)) return kExitUsage;
    } else if (f == "--ca-file") {
      if (!value(o.caFile)) return kExitUsage;
    } else if (f == "--docs-dir") {
      if (!value(o.docsDir)) return kExitUsage;
    } else if (f == "--temp-dir") {
      if (!value(o.tempDir)) return kExitUsage;
    } else if (f == "--script") {
      if (!value(o.script)) return kExitUsage;
    } else if (f == "--quit-after") {
      std::string v;
      if (!value(v)) return kExitUsage;
      if (!number(v, o.quitAfter)) {
        fail("--quit-after needs milliseconds, not '" + v + "'");
        return kExitUsage;
      }
    } else if (f == "--screenshot-at") {
      std::string ms, path;
      if (!value(ms) || !value(path)) return kExitUsage;
      double t = 0;
      if (!number(ms, t)) {
        fail("--screenshot-at needs milliseconds, not '" + ms + "'");
        return kExitUsage;
      }
      o.screenshots.emplace_back(t, path);
    } else {
      fail("unknown option '" + f + "' (see --help)");
      return kExitUsage;
    }
  }
  return 0;
}

// ---- scripts ---------------------------------------------------------------------------------

using zv::scriptrun::Command;

bool readScript(const std::string& path, std::vector<Command>& out) {
  auto text = engine::readFile(path);
  if (!text) {
    fail("cannot read the script " + path);
    return false;
  }
  out = zv::scriptrun::parse(*text);
  return true;
}

double num(const std::string& s) {
  double d = 0;
  engine::textToNumber(s, d);
  return d;
}

// Runs the loop until pred holds, ms of loop time pass or the run is asked to end. On the
// virtual clock the loop advances a frame at a time while the network gets real time to make
// progress; on the real clock frames are paced at the frame rate.
bool runFor(double ms, const std::function<bool()>& pred, int minFrames = 0) {
  const double deadline = engine::nowMs() + ms;
  auto done = [&] { return engine::quitRequested() || (pred && pred()); };
  if (engine::loopConfig().virtualClock) {
    // minFrames plays no part here, since virtual time itself moves by frames: at 60 a second
    // oneFrame asks for 2 * 1000 / 60, about 33.3 ms, which is two frames.
    engine::http::runUntil([&] { return done() || engine::nowMs() >= deadline; }, 10 * 60 * 1000.0);
    // pred is asked once more after the loop, so the answer describes the state at the end,
    // whatever stopped the wait. Without a pred the result is true.
    return pred ? pred() : true;
  }
  zv::scriptrun::Clock clock{
      [] { return engine::nowMs(); },
      [](double wait) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait)); },
      [] { engine::runFrame(); }};
  zv::scriptrun::pacedFrames(ms, minFrames, engine::loopConfig().fps, done, clock);
  return pred ? pred() : true;
}

// Two frames after each input: what an input defers to the next frame (a field's focus move
// on Return, a deferred call) has then run, on the real clock as on the virtual one.
void oneFrame() { runFor(2 * 1000.0 / std::max(1, engine::loopConfig().fps), nullptr, 2); }

std::string currentScene() { return engine::scene::getSceneName("current"); }

// Stops at the first failed check. Words are read by index and a command it does not know has no
// effect, so it depends on main having passed each command through valid first.
int runScript(const std::vector<Command>& script) {
  for (const Command& c : script) {
    // A quit asked for by the app or by --quit-after ends the script early and still returns
    // success, since no check failed.
    if (engine::quitRequested()) break;
    const auto& w = c.words;
    const std::string& k = w[0];
    // Prints a failure with its script line and hands ok back, so the caller can test and return
    // in one statement.
    auto check = [&](bool ok, const std::string& what) {
      if (!ok) fail("script line " + std::to_string(c.line) + ": " + what);
      return ok;
    };
    if (k == "wait") {
      runFor(num(w[1]), nullptr);
    } else if (k == "tap") {
      engine::input::tap(num(w[1]), num(w[2]));
      oneFrame();
    } else if (k == "touch") {
      // The ID is the fifth word: "touch began 10 20 2" uses 2, while "touch began 10 20" has four
      // words and uses 1.
      int id = w.size() > 4 ? static_cast<int>(num(w[4])) : 1;
      if (w[1] == "began") engine::input::touchBegin(num(w[2]), num(w[3]), id);
      else if (w[1] == "moved") engine::input::touchMove(num(w[2]), num(w[3]), id);
      else engine::input::touchEnd(num(w[2]), num(w[3]), id);
      oneFrame();
    } else if (k == "type") {
      if (!check(engine::textinput::type(c.rest), "no text field has the keyboard focus")) return kExitCheckFailed;
      oneFrame();
    } else if (k == "return") {
      if (!check(engine::textinput::pressReturn(), "no text field has the keyboard focus")) return kExitCheckFailed;
      oneFrame();
    } else if (k == "key") {
      engine::input::key(w[1], "down");
      engine::input::key(w[1], "up");
      oneFrame();
    } else if (k == "alert-press") {
      if (!check(engine::alert::pressAlertButton(static_cast<int>(num(w[1]))), "no alert button " + w[1] + " to press"))
        return kExitCheckFailed;
      oneFrame();
    } else if (k == "screenshot") {
      // Draws first, so that the picture holds what the earlier commands changed and not an older
      // frame.
      engine::render::drawFrame();
      if (!check(engine::render::screenshot(w[1]), "could not save the screenshot " + w[1])) return kExitCheckFailed;
    } else if (k == "expect-scene") {
      if (!check(currentScene() == w[1], "the current scene is '" + currentScene() + "', not '" + w[1] + "'"))
        return kExitCheckFailed;
    } else if (k == "wait-scene") {
      // The wait is over before the message is built, so the message names the scene current at
      // the end. A quit during the wait fails the check too, unless the scene has come up.
      bool ok = runFor(num(w[2]), [&] { return currentScene() == w[1]; });
      if (!check(ok, "'" + w[1] + "' did not show within " + w[2] + " ms (current: '" + currentScene() + "')"))
        return kExitCheckFailed;
    } else if (k == "wait-alert") {
      bool ok = runFor(num(w[1]), [] { return engine::alert::currentAlert().has_value(); });
      if (!check(ok, "no alert opened within " + w[1] + " ms")) return kExitCheckFailed;
    } else if (k == "seed") {
      // A fixed seed lets a script repeat its random draws. The number passes through a double, so
      // whole numbers are exact up to 2^53.
      mirn::math::randomSeed(static_cast<unsigned long long>(num(w[1])));
    } else if (k == "quit") {
      break;
    }
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Image pixels, sounds and frames are large blocks made and freed as screens come and go:
  // each gets its own mapping, given back to the system when freed (the allocator would
  // otherwise raise this bound after the first such free and keep later ones in its heap).
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  Options o;
  int rc = parse(argc, argv, o);
  if (rc == -1) return kExitOk;
  if (rc != 0) return rc;

  engine::DeviceProfile device = engine::deviceProfiles().front();
  if (!o.device.empty() && !engine::findDeviceProfile(o.device, device)) {
    fail("no device profile '" + o.device + "'; known: " + deviceNames());
    return kExitUsage;
  }
  std::vector<Command> script;
  if (!o.script.empty()) {
    if (!readScript(o.script, script)) return kExitUsage;
    // Each command is checked before the first one runs, so a mistake in the last line is reported
    // at once with status 2.
    for (const Command& c : script) {
      std::string why;
      if (!zv::scriptrun::valid(c, why)) {
        fail(o.script + ":" + std::to_string(c.line) + ": " + why);
        return kExitUsage;
      }
    }
  }

  // Service settings from the flags win over the environment and the settings file.
  if (!o.baseUrl.empty()) ::setenv("ZORVEL_BASE_URL", o.baseUrl.c_str(), 1);
  if (!o.caFile.empty()) ::setenv("ZORVEL_CA_FILE", o.caFile.c_str(), 1);
  // The two halves become one credential, and a half without a flag is looked up in the
  // environment: with only --client-id, the secret comes from ZORVEL_CLIENT_SECRET. With neither
  // flag the credential variable is not touched. setenv must not run while another thread reads
  // the environment, so keep this ahead of the engine's start-up.
  if (!o.clientId.empty() || !o.clientSecret.empty()) {
    std::string id = o.clientId, secret = o.clientSecret;
    if (id.empty()) engine::getEnv("ZORVEL_CLIENT_ID", id);
    if (secret.empty()) engine::getEnv("ZORVEL_CLIENT_SECRET", secret);
    ::setenv("ZORVEL_CLIENT_CREDENTIAL", zv::config::basicCredential(id, secret).c_str(), 1);
  }

  std::string err;
  for (const std::string* d : {&o.docsDir, &o.tempDir})
    if (!d->empty() && !engine::makeDirectories(*d, &err)) {
      fail("cannot make the folder " + *d + ": " + err);
      return kExitUsage;
    }
  engine::setAppFolderName(zv::config::metadata().folderName);
  engine::setDirectories(ZV_RESOURCE_DIR, o.docsDir, o.tempDir);
  zv::config::reloadSettings();  // the settings file lies in the documents folder

  const engine::ContentConfig content = zv::config::content();
  engine::setSystem(content, device);
  // The clock is virtual only when the run is both headless and scripted. A window, or a headless
  // run without commands, keeps the real clock even when timers or a time limit are set.
  engine::initLoop({content.fps, o.headless && !script.empty()});

  engine::render::Options ro;
  ro.frontend = o.headless ? engine::render::Frontend::Headless : engine::render::Frontend::Window;
  ro.title = zv::config::metadata().appName;
  if (!engine::render::start(ro)) {
    if (o.headless) {
      fail("the headless renderer did not start");
      return 1;
    }
    ro.softwareWindow = true;  // no accelerated renderer (a virtual display): draw in software
    if (!engine::render::start(ro)) {
      fail("no window could be opened (is a display available? try --headless)");
      return 1;
    }
  }
  if (!engine::audio::init()) std::fprintf(stderr, "zorvelia: no audio device; playing silently\n");
  // Reads the setting and not o.caFile, because the flag was put into ZORVEL_CA_FILE before the
  // settings were loaded. An empty setting leaves the HTTP layer as it is.
  if (!zv::config::settings().caFile.empty()) engine::http::setCaFile(zv::config::settings().caFile);

  // These are timers and fire only while the loop runs: a picture due at 5000 ms is not taken if
  // the script ends at 3000. A failed save is printed but does not change the exit status.
  for (const auto& [ms, path] : o.screenshots) {
    std::string p = path;
    engine::performWithDelay(ms, std::function<void()>([p] {
      engine::render::drawFrame();
      if (!engine::render::screenshot(p)) fail("could not save the screenshot " + p);
    }));
  }
  if (o.quitAfter >= 0) engine::performWithDelay(o.quitAfter, std::function<void()>([] { engine::quit(); }));

  zv::decodeAfterFirstFrame();

  engine::systemEvent("applicationStart");
  zv::appMain();

  rc = kExitOk;
  // A failed script does not return from main here; the shut-down below still runs and its status
  // is handed back at the end.
  if (!script.empty()) rc = runScript(script);
  else engine::runUntilQuit();

  // Comes before audio and the renderer stop, so that the app handles its exit while both still
  // work.
  if (!engine::exitRequested()) engine::systemEvent("applicationExit");
  engine::audio::shutdown();
  engine::render::stop();
  // Fonts close after the renderer has stopped, so no frame can still need them.
  engine::closeFonts();
  return rc;
}
