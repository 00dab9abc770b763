// Store rating links: the first store whose platform flag is set decides the link.
#include "mirn2/extras/easySocial.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/platform/system.h"
#include "engine/platform/url.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::social {

using engine::Args;
using engine::arg;
using engine::Table;
using engine::Value;

namespace {
struct Prefixes {
  std::string p[4];
};
// The prefixes are settled on first use: the environment is read once then, and later changes to
// it go unnoticed. setStorePrefix can still replace an entry.
Prefixes& P() {
  static Prefixes s = [] {
    Prefixes x;
    // storePrefix uses the Store value as index, so this order has to match the numbering of that
    // enum, and dflt has to follow it too.
    const char* names[] = {"AMAZON", "ANDROID", "IOS", "TVOS"};
    const char* dflt[] = {"zvstore://amazon", "zvstore://android", "zvstore://ios", "zvstore://tvos"};
    for (int i = 0; i < 4; ++i) {
      std::string v;
      // A variable that is set but empty counts as unset and gives the default.
      x.p[i] = engine::getEnv(std::string("MIRN_STORE_PREFIX_") + names[i], v) && !v.empty() ? v : dflt[i];
    }
    return x;
  }();
  return s;
}

std::string linkName(const std::string& appName) {
  std::string s = mirn::str::clean(appName);
  // Taking unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  std::replace(s.begin(), s.end(), ' ', '-');
  return s;
}
}  // namespace

std::string storePrefix(Store s) { return P().p[static_cast<int>(s)]; }
void setStorePrefix(Store s, const std::string& prefix) { P().p[static_cast<int>(s)] = prefix; }

// Only the AppleTV link contains the app's name; for the other stores appName and preProcessed
// have no effect.
std::string storeLink(Store s, const std::string& id, const std::string& appName, bool preProcessed) {
  std::string base = storePrefix(s);
  switch (s) {
    case Store::Amazon: return base + "/android?p=" + id;
    case Store::Android: return base + "/store/apps/details?id=" + id;
    case Store::iOS: return base + "/app/id" + id + "?onlyLatestVersion=false";
    case Store::AppleTV:
      // The literal is split before the 8 because a hex escape takes in every hex digit that
      // follows, so the 8 would otherwise become part of it.
      return base + "/us/app/" + (preProcessed ? appName : linkName(appName)) + "/id" + id +
             "?mt=\xE2\x80\x8C\xE2\x80\x8B" "8";
  }
  return base;
}

bool rate(const engine::TableRef& pIn) {
  auto p = pIn ? pIn : Table::make();
  // A numeric id is turned into text here, and a missing one becomes an empty string, which still
  // yields a link.
  std::string id = p->get("id").isNil() ? "" : p->get("id").toString();
  std::string appName = p->get("appName").isNil() ? "" : p->get("appName").toString();
  bool pre = p->get("preProcessed").truthy();
  Store store;
  // The order matters if more than one flag is set: Amazon devices run a form of Android, so their
  // test comes before the Android one.
  if (onAmazon) store = Store::Amazon;
  else if (onAndroid) store = Store::Android;
  else if (oniOS) store = Store::iOS;
  else if (onAppleTV) store = Store::AppleTV;
  else return false;
  std::string url = storeLink(store, id, appName, pre);
  // A failed check only logs a warning and the URL is opened regardless. True therefore means that
  // a store was chosen, not that its page opened; false means no platform flag was set.
  if (!engine::canOpenURL(url)) engine::logLine("Warning! - mirn.social.rate() - Cannot Open URL: \t" + url);
  if (p->get("debugEn").truthy()) engine::logLine("mirn2.social.rate() - Opening URL: \t" + url);
  engine::openURL(url);
  return true;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/easySocial", [] {
  auto t = Table::make();
  // Called on the table or plainly: the parameter record is the second argument when there are
  // two or more (nil included), else the first.
  bind::add(t, {{"rate", bind::fn([](const Args& a) {
                   // For example, rate(nil, params) and rate(params) both reach params, while
                   // rate(params, nil) runs with an empty record.
                   Value p = a.size() > 1 ? a[1] : engine::arg(a, 0);
                   return rate(p.table());
                 })}});
  // C++ only: storePrefix, setStorePrefix and storeLink, the link rate opens.
  kit()->set("social", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::social
