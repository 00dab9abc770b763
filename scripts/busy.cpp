// The busy overlay.
#include "scripts/busy.h"

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/ui/transition.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "scripts/screens.h"

namespace zv::busy {

using engine::Table;
using engine::Value;

namespace {

struct State {
  engine::ObjRef picture;
  bool created = false;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

void create() {
  State& s = S();
  if (s.created) return;
  s.created = true;

  auto visual = Table::make({{"w", screens::kArtW}, {"h", screens::kArtH}, {"anchorY", 1}});
  // On the stage itself, outside every scene, so a change of scene leaves it alone.
  s.picture =
      mirn::display::newImageRect(engine::stage(), mirn::centerX, mirn::bottom, "images/game/busy2.png", visual);
  if (!s.picture) {
    engine::logLine("busy: images/game/busy2.png could not be loaded; no busy overlay");
    return;
  }
  // Cover the visible area the way the screen backdrops do.
  s.picture->setXScale(screens::coverScale());
  s.picture->setYScale(screens::coverScale());

  // Whatever is made on the stage later (labels and fields before they move into a screen,
  // alerts, a game hosted on the stage) lands above the overlay, and the stage tells no one of
  // an insertion: each frame puts the overlay back in front when something has come above it.
  mirn::listen("enterFrame", Value(engine::fn([] {
                 auto& p = S().picture;
                 if (!p || !p->isValid()) return;
                 engine::GroupRef st = engine::stage();
                 if (st->child(st->numChildren()) != p) p->toFront();
               })));
  engine::transition::blink(s.picture, Table::make({{"time", 2000}}));
  s.picture->setVisible(false);
}

void show() {
  auto& p = S().picture;
  if (p && p->isValid())
    p->setVisible(true);
  else if (!S().created)
    engine::logLine("busy: show before create");
}

void hide() {
  auto& p = S().picture;
  if (p && p->isValid())
    p->setVisible(false);
  else if (!S().created)
    engine::logLine("busy: hide before create");
}

engine::ObjRef overlay() { return S().picture; }

engine::TableRef moduleTable() {
  static engine::TableRef t = Table::make({
      {"create", engine::fn([] { create(); })},
      {"show", engine::fn([] { show(); })},
      {"hide", engine::fn([] { hide(); })},
  });
  return t;
}

namespace {
const bool registered = engine::registerModule("scripts/busy", [] { return Value(moduleTable()); });
}

}  // namespace zv::busy
