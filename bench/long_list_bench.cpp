// A member with a very long collection: the stand-in (a program of its own, on loopback) holds
// 15,003 owned songs with 400-character titles, about 10 MB of owned-songs reply. The app logs
// in headless, reads the reply, shows the song list and works through the songs' detail and
// photo requests; halfway the list is scrolled to its end. Printed: the worst frame from the
// log-in until the reply is read (the transfer and its decoding), the frame that read the
// reply, the frames after it (the longest, and each one over 100 ms with its time after the
// reading), the most requests in flight, the rows made, and the peak resident memory of the app
// (the stand-in's not included).
//   bench_long_list_bench [songs] [seconds]
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "standin_process.h"
#include "config.h"
#include "engine/platform/audio.h"
#include "engine/platform/http.h"
#include "engine/core/log.h"
#include "engine/ui/scene.h"
#include "engine/ui/scrollview.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/persist.h"
#include "scripts/common.h"
#include "scenes/selectsong.h"
#include "scripts/main.h"
#include "scripts/serverWorks.h"
#include "support/headless.cpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

long procStatusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return -1;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  const int songs = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 100000) : 15003;
  const double seconds = argc > 2 ? std::clamp(std::atof(argv[2]), 5.0, 600.0) : 90;
  const fs::path seedDir = ZVSERVICE_SEED_DIR;

  // The stand-in's data folder: the shipped one with the long collection added to the demo member.
  fs::path data = fs::temp_directory_path() / ("zv-longlist-" + std::to_string(::getpid()));
  fs::create_directories(data);
  fs::copy_file(seedDir / "config.json", data / "config.json");
  fs::create_directory_symlink(fs::absolute(seedDir / "help"), data / "help");
  fs::create_directory_symlink(fs::absolute(seedDir / "media"), data / "media");
  json seed = json::parse(std::ifstream(seedDir / "seed.json"));
  const json model = seed["songs"][0];
  for (int i = 0; i < songs; ++i) {
    json s = model;
    s["id"] = 100000 + i;
    s["title"] = std::string(400 - std::to_string(i).size(), 'W') + std::to_string(i);
    seed["songs"].push_back(s);
    seed["owned"].push_back({{"email", "demo@zorvel.test"}, {"song", 100000 + i}, {"days_ago", 1}});
  }
  std::ofstream(data / "seed.json") << seed.dump();
  seed = json();

  // The stand-in runs as a program of its own, so the memory figure is the app's alone.
  fs::path standin = fs::path(argv[0]).parent_path() / ".." / "tools" / "service" / "zorvel-standin";
  std::string db = (data / "standin.db").string(), dir = data.string(), exe = standin.string();
  zvbench::StandinProcess service;
  if (!service.start(exe, db, dir)) return 1;
  const std::string base = service.baseUrl + "/";
  json cfg = json::parse(std::ifstream(seedDir / "config.json"));
  ::setenv("ZORVEL_CLIENT_ID", cfg["client_id"].get<std::string>().c_str(), 1);
  ::setenv("ZORVEL_CLIENT_SECRET", cfg["client_secret"].get<std::string>().c_str(), 1);
  ::setenv("ZORVEL_BASE_URL", base.c_str(), 1);
  zv::config::reloadSettings();
  // What building the seed took goes back to the system, and the peak starts again from here.
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  long rssBefore = procStatusKb("VmRSS:");

  {
    zvtest::HeadlessApp app;
    engine::setPrintHandler([](const std::string&) {});
    engine::audio::init();
    if (!zv::appMain({.productionMode = false, .supplyCreds = false})) return 1;
    engine::http::runUntil([] { return engine::scene::getSceneName("current") == "scenes/login"; }, 20000);
    app.advance(600);

    bool replyRead = false;
    mirn::listen("onMyPurchasedSongs", engine::fn([&] { replyRead = true; }));
    zv::serverWorks::login("demo@zorvel.test", "zorvel123");

    double readingFrame = 0, worstAfter = 0, worstBefore = 0;
    size_t framesBefore = 0;
    std::vector<double> after;
    std::vector<std::pair<double, double>> slow;  // (seconds after the reading, frame ms)
    size_t mostInFlight = 0;
    bool scrolled = false;
    auto start = Clock::now(), readAt = start, scrolledAt = start;
    while (ms(Clock::now() - start) < seconds * 1000) {
      bool wasRead = replyRead;
      auto t0 = Clock::now();
      app.advance(1000.0 / 30);  // one frame of loop time
      double dt = ms(Clock::now() - t0);
      if (!wasRead && replyRead) {
        readingFrame = dt;
        readAt = Clock::now();
      } else if (!wasRead) {
        worstBefore = std::max(worstBefore, dt);
        ++framesBefore;
      } else {
        after.push_back(dt);
        worstAfter = std::max(worstAfter, dt);
        if (dt > 100) slow.emplace_back(ms(t0 - readAt) / 1000, dt);
      }
      mostInFlight = std::max(mostInFlight, engine::http::pendingRequests());
      if (replyRead && !scrolled && ms(Clock::now() - readAt) > seconds * 500) {
        if (auto list = std::dynamic_pointer_cast<engine::ScrollView>(zv::selectsong::scroller()))
          list->scrollToPosition(std::nullopt, list->minContentY(), 300);
        scrolled = true;
        scrolledAt = Clock::now();
      }
      if (scrolled && engine::http::pendingRequests() == 0 && ms(Clock::now() - scrolledAt) > 2000) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::sort(after.begin(), after.end());
    size_t over100 = static_cast<size_t>(std::count_if(after.begin(), after.end(), [](double d) { return d > 100; }));
    std::printf("songs %d, reply read: %s, scene %s\n", songs, replyRead ? "yes" : "no",
                engine::scene::getSceneName("current").c_str());
    std::printf("%zu frames from the log-in to the reply: worst %.1f ms\n", framesBefore, worstBefore);
    std::printf("frame that read the reply %.1f ms; %zu frames after it: median %.2f ms, p99 %.1f ms, worst %.1f ms, "
                "%zu over 100 ms\n",
                readingFrame, after.size(), after.empty() ? 0.0 : after[after.size() / 2],
                after.empty() ? 0.0 : after[std::min(after.size() - 1, after.size() * 99 / 100)], worstAfter, over100);
    for (auto& [when, frame] : slow) std::printf("  a frame of %.1f ms, %.1f s after the reading\n", frame, when);
    double at = 0;
    if (auto list = std::dynamic_pointer_cast<engine::ScrollView>(zv::selectsong::scroller()))
      at = list->getContentPosition().second;
    std::printf("rows %zu, made %zu (list scrolled %s, to %.0f); most requests in flight %zu\n",
                zv::selectsong::rowCount(), zv::selectsong::builtRowCount(), scrolled ? "yes" : "no", at, mostInFlight);
    std::printf("song details fetched %zu\n", mirn::persist::getRaw(zv::persisted::songInfoFile)->count() - 1);
    std::printf("resident memory of the app: before it started %.1f MB, peak %.1f MB\n", rssBefore / 1024.0,
                procStatusKb("VmHWM:") / 1024.0);
    engine::audio::shutdown();
  }
  service.stop();
  std::error_code ec;
  fs::remove_all(data, ec);
  return 0;
}
