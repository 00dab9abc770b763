// Settings files: any content of the kit's settings file and of the app's service settings
// file reads (as defaults where damaged), takes a change and saves.
#include <cstdlib>

#include "config.h"
#include "engine/platform/files.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "fuzz_support.h"
#include "mirn2/extras/persist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvfuzz::setUpEngine();
  std::string text(zvfuzz::bytes(data, size));
  std::string path = engine::pathFor("settings.json");
  engine::writeFileAtomic(path, text);
  engine::unrequire("mirn2/extras/persist");
  engine::require("mirn2/extras/persist");
  namespace persist = mirn::persist;
  persist::setDefault("settings.json", "soundEn", true);
  (void)persist::get("settings.json", "soundEn");
  (void)persist::get("settings.json", "rememberMe");
  persist::set("settings.json", "showedInstr", false);
  engine::systemEvent("applicationSuspend");
  zvfuzz::require(persist::pendingSaves() == 0, "suspend writes every pending save");

  ::setenv("ZORVEL_SETTINGS", path.c_str(), 1);
  engine::writeFileAtomic(path, text);
  (void)zv::config::reloadSettings();
  return 0;
}
