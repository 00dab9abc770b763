// The splash screen.
#include "scenes/splash.h"

#include "engine/core/log.h"
#include "mirn2/core/display/layers.h"
#include "scripts/busy.h"
#include "scripts/common.h"
#include "scripts/screens.h"

namespace zv::splash {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Shows a full-screen picture as the splash scene and, when the shared state allows it, lets a
// touch lead on to the login scene. Showing rebuilds the layer set before the picture is placed in
// it, and hiding removes the set again.
screens::LayerSlot& layers() {
  static screens::LayerSlot slot;
  return slot;
}

screens::Methods methods() {
  screens::Methods m;
  m.willShow = [](const TableRef& screen, const TableRef&) {
    busy::hide();
    auto view = screens::viewOf(screen);
    layers().rebuild(view, {"content"});
    auto pic = screens::coverBackdrop(layers().layer("content"), "images/game/splash.png", true);
    // The flag is read once per showing, so a later change has no effect until the next one.
    if (pic && common()->get("allowSplashTouch").truthy()) {
      pic->addEventListener("touch", Value(engine::fn([](const Args& a) {
                              // Only the start of a touch counts, so one touch starts one
                              // cross-fade.
                              if (a.empty() || a[0].get("phase").asString() != "began") return false;
                              screens::crossFadeTo("scenes/login", Value(Table::make()));
                              return true;
                            })));
    }
  };
  m.didHide = [](const TableRef&, const TableRef&) { layers().remove(); };
  return m;
}

const bool registered = screens::registerScreen("scenes/splash", methods);

}  // namespace

TableRef screen() { return screens::screenOf("scenes/splash"); }

}  // namespace zv::splash
