// 1,000 objects turned toward a target and moved along their heading by the kit's actions
// each frame, in a world a tracking camera follows, drawn headless at the phone profile.
// Prints the median ms per whole frame (actions, camera, drawing), the median of the actions
// step alone, and beside it the same maths written by hand on the same objects.
//   bench_actions_bench [frames]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <vector>

#include "engine/display/display.h"
#include "engine/platform/files.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/display/render.h"
#include "engine/platform/system.h"
#include "mirn2/extras/actions/face.h"
#include "mirn2/extras/actions/move.h"
#include "mirn2/extras/easyCamera.h"
#include "mirn2/loadMIRN.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct World {
  GroupRef world;
  ObjRef player;
  std::vector<ObjRef> movers;
};

World build(int n) {
  World w;
  w.world = newGroup(nullptr);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(-1000, 1000), rot(0, 360);
  for (int i = 0; i < n; ++i) {
    auto o = newRect(w.world, 320 + pos(rng), 480 + pos(rng), 8, 16);
    o->setFillColor({0.4f, 0.8f, 1, 1});
    o->setRotation(rot(rng));
    w.movers.push_back(o);
  }
  w.player = newCircle(w.world, 320, 480, 12);
  w.player->setFillColor({1, 0.8f, 0.2f, 1});
  return w;
}

// The hand-written twin of face (rate) + move.forward, with the clock kept beside each object.
void byHand(const World& w, std::vector<double>& last, double now) {
  for (size_t i = 0; i < w.movers.size(); ++i) {
    auto& o = *w.movers[i];
    double dt = last[i] < 0 ? 0 : (now - last[i]) / 1000;
    last[i] = now;
    double dx = w.player->x() - o.x(), dy = w.player->y() - o.y();
    double wanted = std::atan2(dx, -dy) * 180 / std::numbers::pi;
    double delta = std::fmod(std::floor(wanted - o.rotation() + 0.5) + 180, 360);
    if (delta < 0) delta += 360;
    delta -= 180;
    double step = 90 * dt, r = o.rotation();
    r = std::abs(delta) <= step ? wanted : r + (delta > 0 ? step : -step);
    if (r < 0) r += 360;
    else if (r >= 360) r -= 360;
    o.setRotation(r);
    double rad = r * std::numbers::pi / 180;
    o.translate(std::sin(rad) * 60 * dt, -std::cos(rad) * 60 * dt);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::max(30, std::atoi(argv[1])) : 300;
  std::string scratch = (std::filesystem::temp_directory_path() / "zv-actions-bench").string();
  std::filesystem::create_directories(scratch);
  initLoop({30, true});
  setDirectories(ZV_RESOURCE_DIR, scratch, scratch);
  setPrintHandler([](const std::string&) {});
  setSystem(ContentConfig{}, DeviceProfile{});
  if (!render::start({})) return 1;
  mirn::init(Table::make({{"extras", Table::list({"actions/face", "actions/move", "easyCamera"})},
                          {"external", Table::make()}}));

  World w = build(1000);
  mirn::camera::tracking(w.player, w.world, {.centered = true});
  std::vector<double> whole, actions, hand;
  std::vector<double> last(w.movers.size(), -1);
  const double frameMs = 1000.0 / 30;
  for (int f = 0; f < frames; ++f) {
    w.player->translate(2, 1);  // the tracked object moves; the camera follows every frame
    auto t0 = Clock::now();
    for (auto& o : w.movers) {
      mirn::actions::face(o, {.target = Value(w.player), .rate = 90});
      mirn::actions::move::forward(o, {.rate = 60});
    }
    auto t1 = Clock::now();
    advance(frameMs);  // timers, the camera's step, drawing
    auto t2 = Clock::now();
    byHand(w, last, nowMs());
    auto t3 = Clock::now();
    actions.push_back(ms(t0, t1));
    whole.push_back(ms(t0, t2));
    hand.push_back(ms(t2, t3));
  }
  std::printf("1000 objects faced and moved per frame, tracking camera, headless phone 640x960, %d frames\n", frames);
  std::printf("%-46s median %8.3f ms\n", "whole frame (actions + camera + drawing)", median(whole));
  std::printf("%-46s median %8.3f ms\n", "actions step (face + move.forward) x 1000", median(actions));
  std::printf("%-46s median %8.3f ms\n", "the same maths written by hand x 1000", median(hand));
  std::printf("%-46s %8.2f\n", "actions / by hand", median(actions) / median(hand));
  render::stop();
  std::filesystem::remove_all(scratch);
  return 0;
}
