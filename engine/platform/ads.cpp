// The ad plugin stand-in: calls are recorded, answers arrive as events on a later frame.
#include "engine/platform/ads.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/loop.h"

namespace engine::ads {

namespace {
std::map<std::string, std::unique_ptr<Plugin>>& plugins() {
  static std::map<std::string, std::unique_ptr<Plugin>> p;
  return p;
}
}  // namespace

// The reference stays valid while other providers are added, because the map owns each Plugin
// through a pointer; resetPlugins ends its life.
Plugin& plugin(const std::string& provider) {
  auto& p = plugins()[provider];
  if (!p) p = std::make_unique<Plugin>(provider);
  return *p;
}

void resetPlugins() { plugins().clear(); }

// A call without params replaces the previous ones with an empty table, so lastParams describes
// the latest recorded call only.
void Plugin::record(const std::string& call, const TableRef& params) {
  calls_.push_back(call);
  lastParams_ = params ? params : Table::make();
}

void Plugin::emit(const std::string& phase, const std::string& adType, bool isError, const std::string& response) {
  // Copied, as is the event, into the delayed callback, which therefore never touches the Plugin.
  // Without a function or table as listener the event is dropped.
  Value listener = listener_;
  if (!listener.isFunction() && !listener.isTable()) return;
  auto event = Table::make({{"name", "adsRequest"}, {"provider", provider_}, {"phase", phase}, {"isError", isError}});
  if (!adType.empty()) event->set("type", adType);
  if (!response.empty()) event->set("response", response);
  // As a plugin would: never inside the call that caused it.
  performWithDelay(1, [listener, event] {
    if (listener.isFunction()) listener.call({Value(event)});
    else listener.get("adsRequest").call({listener, Value(event)});
  });
}

void Plugin::init(const Value& listener, const TableRef& params) {
  record("init", params);
  // Stored before emit so that the answer to init reaches the new listener, and kept even when
  // init fails.
  listener_ = listener;
  bool err = errorFor("init");
  initialised_ = !err;
  emit("init", "", err, err ? "initialisation failed" : "");
}

void Plugin::setHasUserConsent(bool consent) {
  record(consent ? "setHasUserConsent true" : "setHasUserConsent false", nullptr);
  consent_ = consent;
}

void Plugin::load(const std::string& adType, const TableRef& params) {
  record("load " + adType, params);
  // A failed load leaves an earlier successful load of the same type usable.
  if (errorFor("load")) return emit("failed", adType, true, "no fill");
  loaded_.insert(adType);
  emit("loaded", adType, false);
}

void Plugin::show(const std::string& adType, const TableRef& params) {
  record("show " + adType, params);
  if (!loaded_.count(adType)) return emit("failed", adType, true, "not loaded");
  // Tested before loaded_ changes: after a display error the ad is still loaded and can be shown
  // again.
  if (errorFor("display")) return emit("failed", adType, true, "display failed");
  if (adType != "banner") loaded_.erase(adType);  // full-screen ads are used up by showing
  showing_.insert(adType);
  emit("displayed", adType, false);
}

void Plugin::hide(const std::string& adType) {
  record("hide " + adType, nullptr);
  // Hiding an ad that is not showing is recorded but sends no event.
  if (showing_.erase(adType)) emit("hidden", adType, false);
}

bool Plugin::isLoaded(const std::string& adType) const { return loaded_.count(adType) > 0; }

bool Plugin::setVideoAdVolume(double volume) {
  record("setVideoAdVolume", nullptr);
  // NaN fails both comparisons and is refused; the old volume stays, though the call has been
  // recorded.
  if (!(volume >= 0 && volume <= 1)) return false;
  volume_ = volume;
  return true;
}

void Plugin::setError(const std::string& phase, bool on) {
  if (on) errors_.insert(phase);
  else errors_.erase(phase);
}

void Plugin::close(const std::string& adType) {
  if (!showing_.erase(adType)) {
    logLine("ads: " + provider_ + ": no " + adType + " is showing to close");
    return;
  }
  // A "close" error only sets isError: the ad has already left showing_.
  emit("closed", adType, errorFor("close"));
}

void Plugin::reward(const std::string& adType) {
  if (!showing_.count(adType)) {
    logLine("ads: " + provider_ + ": no " + adType + " is showing to reward");
    return;
  }
  // The ad stays in showing_, so a reward has to be scripted before close.
  emit("reward", adType, errorFor("reward"));
}

// Needs no shown ad, and leaves loaded_ as it was.
void Plugin::fail(const std::string& adType, const std::string& why) {
  showing_.erase(adType);
  emit("failed", adType, true, why);
}

}  // namespace engine::ads
