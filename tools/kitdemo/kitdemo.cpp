// kitdemo: pages of the kit's controls for trying by hand and for pictures.
//
//   kitdemo --page controls              a window: sliders at four rotations, a roller, the
//                                        special buttons and a picture to drag and pinch
//   kitdemo --page files --shot out.png  the files panel, drawn headless into out.png
//
// In the window every slider change and every pinch prints a line ("slider 0 value 0.42",
// "pinch scale 1.37"), so a scripted drag can be checked from outside. Ctrl held while dragging
// adds the mirrored second finger.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/display/display.h"
#include "engine/platform/files.h"
#include "engine/ui/input.h"
#include "engine/core/loop.h"
#include "engine/display/render.h"
#include "engine/platform/system.h"
#include "engine/platform/url.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/interfaces/customButtons.h"
#include "mirn2/core/interfaces/effects.h"
#include "mirn2/core/interfaces/labels.h"
#include "mirn2/core/interfaces/sbc.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/files/QXFiles_tests.h"
#include "mirn2/loadMIRN.h"

using engine::Args;
using engine::Table;
using engine::Value;
namespace ifc = mirn::ifc;

namespace {

void controlsPage() {
  auto values = Table::make();
  const double rotations[] = {0, 90, 180, 270};
  const double xs[] = {190, 440, 190, 560}, ys[] = {110, 200, 290, 200};
  for (int i = 0; i < 4; ++i) {
    std::string key = "r" + std::to_string(static_cast<int>(rotations[i]));
    values->set(key, 0.25);
    ifc::presetSlider2Table(nullptr, "default_slider", xs[i], ys[i], 240, 30, values, key, {},
                            Value(engine::fn([values, key](const Args&) {
                              std::printf("slider %s value %s\n", key.c_str(), values->get(key).toString().c_str());
                              std::fflush(stdout);
                              return true;
                            })),
                            Table::make({{"rotation", rotations[i]}}));
  }
  ifc::quickLabel(nullptr, Value("sliders at 0, 90, 180 and 270 (value 0.25)"), 320, 360, {}, Value(18));
  auto roller = ifc::presetTableRoller(nullptr, "default", 320, 420, 220, 50,
                                       Table::list({"Easy", "Normal", "Hard"}));
  (void)roller;
  auto o = [](std::initializer_list<std::pair<const char*, Value>> kv) {
    auto t = Table::make();
    for (auto& [k, v] : kv) t->set(k, v);
    return t;
  };
  ifc::presetBackButton(nullptr, "default_back", 70, 520, 80, 80, "", {});
  ifc::presetAudioButton(nullptr, "default_sound", 170, 520, 80, 80, "", {});
  ifc::presetEventButton(nullptr, "default_event", 270, 520, 80, 80, "", {}, o({{"eventName", Value("onDemo")}}));
  ifc::presetRateButton(nullptr, "default_rate", 370, 520, 80, 80, "", {}, o({{"androidRateID", Value("com.example")}}));
  ifc::presetShareButton(nullptr, "default_share", 470, 520, 80, 80, "", {});
  ifc::presetURLButton(nullptr, "default_url", 570, 520, 80, 80, "", {}, o({{"url", Value("https://example.org")}}));
  ifc::presetBuyButton(nullptr, "default", 320, 610, 200, 50, "Buy", {});
  ifc::presetNavButton(nullptr, "default", 320, 670, 200, 50, "Go", {});

  auto pic = engine::newRect(nullptr, 320, 820, 160, 160);
  pic->setFillColor({0.2f, 0.6f, 1, 1});
  pic->addEventListener("touch", ifc::pinchZoomDragListener());
  std::weak_ptr<engine::RectObject> weak = pic;
  pic->addEventListener("touch", Value(engine::fn([weak](const Args& a) {
                          auto pic = weak.lock();
                          if (pic && a[0].get("phase").toString() == "moved") {
                            std::printf("pinch scale %.3f at %.0f,%.0f\n", pic->xScale(), pic->x(), pic->y());
                            std::fflush(stdout);
                          }
                        })));
  ifc::quickLabel(nullptr, Value("drag me; Ctrl+drag to pinch"), 320, 930, {}, Value(18));
}

void filesPage() {
  double y = mirn::files::tests::folderRoots(nullptr, 10);
  y = mirn::files::tests::foldersTest(nullptr, y + 20);
  mirn::files::tests::filesTest(nullptr, y + 20);
}

}  // namespace

int main(int argc, char** argv) {
  std::string page = "controls", shot, device;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--page")) page = argv[i + 1];
    else if (!std::strcmp(argv[i], "--shot")) shot = argv[i + 1];
    else if (!std::strcmp(argv[i], "--device")) device = argv[i + 1];
  }
  engine::DeviceProfile d = engine::deviceProfiles().front();
  if (!device.empty() && !engine::findDeviceProfile(device, d)) {
    std::fprintf(stderr, "kitdemo: no device profile '%s'\n", device.c_str());
    return 2;
  }
  engine::setDirectories(ZV_RESOURCE_DIR, "", "");
  engine::setSystem(engine::ContentConfig{}, d);
  engine::initLoop({30, !shot.empty()});
  engine::render::Options ro;
  ro.frontend = shot.empty() ? engine::render::Frontend::Window : engine::render::Frontend::Headless;
  ro.title = "kitdemo";
  ro.background = {0.1f, 0.1f, 0.12f, 1};
  if (!engine::render::start(ro)) {
    ro.softwareWindow = true;
    if (!engine::render::start(ro)) return 1;
  }
  mirn::init(Table::make());
  engine::input::setMultitouch(true);
  // Links are printed, not opened.
  engine::setOpenURLHook([](const std::string& u) {
    std::printf("open %s\n", u.c_str());
    return true;
  });
  if (page == "files") filesPage();
  else controlsPage();
  if (!shot.empty()) {
    engine::advance(100);
    engine::render::drawFrame();
    bool ok = engine::render::screenshot(shot);
    engine::render::stop();
    return ok ? 0 : 1;
  }
  engine::runUntilQuit();
  engine::render::stop();
  return 0;
}
