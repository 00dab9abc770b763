// The shared app state table.
#include "scripts/common.h"

#include "config.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/variables.h"

namespace zv {

using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Fills one table with the app's switches, service settings, tuning values, colours and starting
// run state. build runs when the module is first required, and common() hands out the table the
// module system holds, so a write through one caller is seen by the others. The build switches,
// the platform flags and the settings are read only during that run; changing them later does not
// alter the table.
TableRef build() {
  auto c = Table::make();

  c->set("serverWorksEn", true);
  c->set("zorvelAPIEn", true);
  c->set("enableResumeLogic", true);
  c->set("enableSkipButton", mirn::oniOS);
  c->set("allowSplashTouch", false);
  c->set("useAddPointAPI", false);
  c->set("debug_onBackFakesOnGameOver", false);
  c->set("noAccountMode", false);

  // Both conditions must hold; otherwise supplyCreds, account and curAccount are absent from the
  // table, not false or empty.
  if (supplyCreds && !productionMode) {
    c->set("supplyCreds", true);
    // Test accounts carry passwords, so they come from the settings, never from the build.
    Value accounts =
        engine::json::decode(config::settings().testAccounts.empty() ? "[]" : config::settings().testAccounts);
    // Text that does not decode to a table ends as an empty list, so account is a table whenever
    // it is set.
    if (!accounts.isTable()) {
      engine::logLine("common: the testAccounts setting is not a JSON list; no test accounts");
      accounts = Table::make();
    }
    c->set("account", accounts);
    c->set("curAccount", 1);
  }

  c->set("endpointURL", config::baseURL(productionMode));
  c->set("gameID", 7);
  c->set("leaderboardCount", 20);

  c->set("rocketSpeed", 500);
  c->set("autoRemoveRule", true);
  c->set("removeDuration", 10000);
  c->set("maxRows", mirn::oniPhoneX ? 8 : 5);
  c->set("minLen", 2);
  c->set("sfxChannelStart", 5);
  c->set("currentLyrics", "Support your favorite artists register with Zorvel today");

  c->set("backBInset", 20);
  c->set("lineStrokeWidth", 2);
  auto colors = Table::make();
  colors->set("red1", mirn::hexcolor("ee523d"));
  colors->set("red2", mirn::hexcolor("e24f3a"));
  colors->set("yellow", mirn::hexcolor("ffde80"));
  colors->set("blue", mirn::hexcolor("66b4ad"));
  colors->set("lightblue", mirn::hexcolor("9fd8d4"));
  colors->set("grey1", mirn::hexcolor("e5e5e5"));
  colors->set("grey2", mirn::hexcolor("515151"));
  c->set("colors", colors);

  c->set("score", 0);
  c->set("gameIsRunning", false);
  c->set("ignoreOnSongComplete", false);
  return c;
}

// Registering only stores the builder; the build switches count as they stand at the first
// require, not at this point.
const bool registered = engine::registerModule("scripts/common", [] { return Value(build()); });

}  // namespace

TableRef common() {
  Value v = engine::require("scripts/common");
  if (v.isTable()) return v.table();
  // Only reachable if the module failed to load; callers still get a table to read from.
  static TableRef empty = Table::make();
  return empty;
}

}  // namespace zv
