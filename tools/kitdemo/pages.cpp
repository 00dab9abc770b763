// The kitdemo pages.
#include "tools/kitdemo/pages.h"

#include <cstdio>

#include "engine/display/display.h"
#include "mirn2/core/interfaces/buttons.h"
#include "mirn2/core/interfaces/customButtons.h"
#include "mirn2/core/interfaces/effects.h"
#include "mirn2/core/interfaces/labels.h"
#include "mirn2/core/interfaces/sbc.h"
#include "mirn2/extras/files/QXFiles_tests.h"

using engine::Args;
using engine::Table;
using engine::Value;
namespace ifc = mirn::ifc;

namespace kitdemo {

// Builds the page on the stage and returns at once; the lines come later from the listeners. These
// hold their own copies of print and share the values table, so both outlast this call.
void controlsPage(const Print& print) {
  auto values = Table::make();
  // The three arrays run in parallel: index 1 gives the slider turned by 90, placed at 440,200 and
  // stored under "r90". A new rotation needs an entry in each array and a higher loop bound.
  const double rotations[] = {0, 90, 180, 270};
  const double xs[] = {190, 440, 190, 560}, ys[] = {110, 200, 290, 200};
  for (int i = 0; i < 4; ++i) {
    // The cast to int keeps decimals out of the key: to_string on the double 90 would give
    // "r90.000000".
    std::string key = "r" + std::to_string(static_cast<int>(rotations[i]));
    values->set(key, 0.25);
    ifc::presetSlider2Table(nullptr, "default_slider", xs[i], ys[i], 240, 30, values, key, {},
                            Value(engine::fn([values, key, print](const Args&) {
                              // The value is read back from the table under this slider's key, not
                              // taken from the listener's arguments.
                              print("slider " + key + " value " + values->get(key).toString());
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

  // One listener: the gesture, then the line saying where it left the picture (the handler
  // answers true, so a listener after it would never hear the touch).
  auto pic = engine::newRect(nullptr, 320, 820, 160, 160);
  pic->setFillColor({0.2f, 0.6f, 1, 1});
  // The listener belongs to the picture itself, so a shared pointer captured in it would keep the
  // picture alive through its own listener.
  std::weak_ptr<engine::RectObject> weak = pic;
  pic->addEventListener("touch", Value(engine::fn([weak, print](const Args& a) {
                          auto self = weak.lock();
                          // The event is the second argument when there are two or more, otherwise
                          // the first.
                          engine::TableRef ev = engine::arg(a, a.size() > 1 ? 1 : 0).table();
                          if (!self || !ev) return Value(true);
                          Value r = Value(ifc::pinchZoomDragTouch(self, ev));
                          // Validity is tested again after the gesture has run, before the
                          // position is read. Other phases, such as the start of a touch, print
                          // nothing.
                          if (self->isValid() && ev->str("phase") == "moved") {
                            char line[96];
                            // A scale of 1.37 at 320.4,819.6 prints as "pinch scale 1.370 at
                            // 320,820".
                            std::snprintf(line, sizeof line, "pinch scale %.3f at %.0f,%.0f", self->xScale(), self->x(),
                                          self->y());
                            print(line);
                          }
                          return r;
                        })));
  ifc::quickLabel(nullptr, Value("drag me; Ctrl+drag to pinch"), 320, 930, {}, Value(18));
}

// Stacks three parts downwards: each starts 20 below the y returned by the one before, so their
// order sets the layout.
void filesPage() {
  double y = mirn::files::tests::folderRoots(nullptr, 10);
  y = mirn::files::tests::foldersTest(nullptr, y + 20);
  mirn::files::tests::filesTest(nullptr, y + 20);
}

// Matches exactly, case included. A name added here also needs a branch in main, which shows the
// controls for every name but "files", and a place in pageNames.
bool isPage(const std::string& name) { return name == "controls" || name == "files"; }
const char* pageNames() { return "controls, files"; }

}  // namespace kitdemo
