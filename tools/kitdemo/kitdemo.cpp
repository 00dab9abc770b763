// kitdemo: pages of the kit's controls for trying by hand and for pictures.
//
//   kitdemo --page controls              a window: sliders at four rotations, a roller, the
//                                        special buttons and a picture to drag and pinch
//   kitdemo --page files --shot out.png  the files panel, drawn headless into out.png
//
// In the window every slider change and every move of the picture prints a line ("slider r0
// value 0.42", "pinch scale 1.370 at 320,820"), so a scripted drag can be checked from outside.
// Ctrl held while dragging adds a second finger beside the first: dragging away from it or
// towards it pinches. Exit status: 0 done, 1 no window or picture could be made, 2 a wrong
// command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/loop.h"
#include "engine/display/render.h"
#include "engine/platform/system.h"
#include "engine/platform/url.h"
#include "engine/ui/input.h"
#include "mirn2/loadMIRN.h"
#include "tools/kitdemo/pages.h"

namespace {

constexpr int kExitUsage = 2;

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: kitdemo [--page NAME] [--shot FILE] [--device NAME]\n"
               "  --page NAME    the page to show: %s (default controls)\n"
               "  --shot FILE    draw the page headless into the PNG FILE and exit\n"
               "  --device NAME  the device profile to draw for (default: the first)\n"
               "  --help         this text\n"
               "Without --shot the page opens in a window; Ctrl+drag pinches.\n",
               kitdemo::pageNames());
}

int wrong(const std::string& what) {
  std::fprintf(stderr, "kitdemo: %s\n", what.c_str());
  usage(stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::string page = "controls", shot, device;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    }
    std::string* into = a == "--page" ? &page : a == "--shot" ? &shot : a == "--device" ? &device : nullptr;
    if (!into) return wrong("unknown option '" + a + "'");
    if (i + 1 >= argc) return wrong(a + " needs a value");
    *into = argv[++i];
  }
  if (!kitdemo::isPage(page)) return wrong("no page '" + page + "' (the pages: " + kitdemo::pageNames() + ")");
  engine::DeviceProfile d = engine::deviceProfiles().front();
  if (!device.empty() && !engine::findDeviceProfile(device, d)) return wrong("no device profile '" + device + "'");

  engine::setDirectories(ZV_RESOURCE_DIR, "", "");
  engine::setSystem(engine::ContentConfig{}, d);
  engine::initLoop({30, !shot.empty()});
  engine::render::Options ro;
  ro.frontend = shot.empty() ? engine::render::Frontend::Window : engine::render::Frontend::Headless;
  ro.title = "kitdemo";
  ro.background = {0.1f, 0.1f, 0.12f, 1};
  if (!engine::render::start(ro)) {
    ro.softwareWindow = true;
    if (!shot.empty() || !engine::render::start(ro)) {
      if (shot.empty())
        std::fprintf(stderr, "kitdemo: no window could be opened (is there a display? --shot FILE draws without one)\n");
      else
        std::fprintf(stderr, "kitdemo: the headless renderer did not start\n");
      return 1;
    }
  }
  mirn::init(engine::Table::make());
  engine::input::setMultitouch(true);
  // Links are printed, not opened.
  engine::setOpenURLHook([](const std::string& u) {
    std::printf("open %s\n", u.c_str());
    std::fflush(stdout);
    return true;
  });
  auto print = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
  if (page == "files") kitdemo::filesPage();
  else kitdemo::controlsPage(print);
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
