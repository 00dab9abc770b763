// The app's button presets.
#include "scripts/presets.h"

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "scripts/main.h"

namespace zv::presets {

using engine::Table;
using engine::TableRef;
using engine::Value;

// The list is built anew on each call, so it picks up the fonts set at that moment. Entries that
// stop early take the struct's defaults: zorvel_back gets offsets 1 and 2 and no label font, while
// zorvel_play gives its own 2 and 4.
std::vector<Preset> table() {
  const std::string h = "images/harness/";
  return {
      {"zorvel_skip", "images/skip.png", "images/skip.png", 1, 2, fontN, 24},
      {"zorvel_back", h + "back.png", h + "back.png"},
      {"zorvel_close", h + "close.png", h + "close.png"},
      {"zorvel_play", h + "play.png", h + "play.png", 2, 4},
      {"zorvel_login", h + "login.png", h + "login.png"},
      {"zorvel_rememberme", h + "check.png", h + "checkOver.png"},
      {"zorvel_replay", h + "replay.png", h + "replay.png"},
      {"zorvel_change", h + "change.png", h + "change.png"},
      {"zorvel_mute", h + "unmute.png", h + "mute.png"},
      {"zorvel_larrow", h + "larrow.png", h + "larrow.png"},
      {"zorvel_rarrow", h + "rarrow.png", h + "rarrow.png"},
      {"zorvel_songs", h + "songs.png", h + "songs_unsel.png"},
      {"zorvel_artists", h + "artists.png", h + "artists_unsel.png"},
      {"zorvel_signup", h + "artists.png", h + "artists_unsel.png", 1, 2, fontB, 32},
      {"zorvel_genre", h + "genre.png", h + "genre_unsel.png", 1, 2, fontN, 20},
  };
}

namespace {

void registerAll() {
  bool ok = false;
  std::string err;
  // Reached by path so the presets register through the same catalogue the builders read.
  Value buttons = engine::require("mirn2/core/interfaces/buttons", &ok, &err);
  Value add = buttons.get("addButtonPreset");
  // Both a failed load and a library without addButtonPreset end here, before any preset is added.
  if (!ok || !add.isFunction()) {
    engine::logLine("presets: the kit's button library is not available (" + err + "); no presets registered");
    return;
  }
  for (const Preset& p : table()) {
    auto params = Table::make({{"unselImgSrc", p.unselImgSrc},
                               {"selImgSrc", p.selImgSrc},
                               {"touchOffset", Table::list({p.offsetX, p.offsetY})}});
    // An empty font leaves out the size too. If fontN were still empty at this load, zorvel_skip
    // would be registered without its label settings.
    if (!p.labelFont.empty()) {
      params->set("labelFont", p.labelFont);
      params->set("labelSize", p.labelSize);
    }
    // The library table goes first, as the function's self argument.
    add(buttons, p.name, params);
  }
}

}  // namespace

TableRef moduleTable() {
  static TableRef t = Table::make();
  return t;
}

namespace {
// Registration of the presets waits for the module's load, since the font globals are still empty
// when this static initialiser runs.
const bool registered = engine::registerModule("scripts/presets", [] {
  registerAll();
  return Value(moduleTable());
});
}  // namespace

}  // namespace zv::presets
