// The standalone logger: the shared Logger with its own layout values, the smaller text and no
// capture of the global print.
#include "mirn2/extras/logger/logger.h"

#include "engine/core/modules.h"

namespace mirn::logger {

Logger& standalone() {
  static Logger l(Options{.textSize = kStandaloneTextSize, .capturePrint = false, .ownLayout = true});
  return l;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/logger/logger", [] {
  standalone().setUp();
  return Value(standalone().table());
});
}  // namespace

}  // namespace mirn::logger
