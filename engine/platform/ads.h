// A stand-in for a phone's ad plugin. No ad network is reached: the plugin records the calls
// made of it and answers them with events the way a plugin would, on the loop, a frame later.
// Tests (and a developer at a desktop) script what happens next: an error on any phase, the
// player closing a shown ad, a rewarded video paying out.
//
//   auto& p = engine::ads::plugin("admob");
//   p.init(listener, Table::make({{"appId", "..."}}));   // listener gets {phase = "init"} soon
//   p.setError("load", true);                           // the next loads fail
//   p.close("interstitial");                            // the shown interstitial closes
//
// Event fields: name "adsRequest", provider, phase ("init", "loaded", "displayed", "closed",
// "failed", "reward", "hidden"), type (the ad type), isError, and response (a short reason).
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/value.h"

namespace engine::ads {

class Plugin {
 public:
  explicit Plugin(std::string provider) : provider_(std::move(provider)) {}

  // The plugin's calls, as the wrappers use them.
  void init(const Value& listener, const TableRef& params);
  void setHasUserConsent(bool consent);
  void load(const std::string& adType, const TableRef& params = nullptr);
  void show(const std::string& adType, const TableRef& params = nullptr);
  void hide(const std::string& adType);
  bool isLoaded(const std::string& adType) const;
  double height() const { return bannerHeight_; }
  bool setVideoAdVolume(double volume);

  // Scripting. An error set for a phase ("init", "load", "display", "close", "reward") marks
  // every later event of it with isError until cleared.
  void setError(const std::string& phase, bool on);
  void close(const std::string& adType);   // the player closes a shown ad: phase "closed"
  void reward(const std::string& adType);  // a rewarded video pays out: phase "reward"
  void fail(const std::string& adType, const std::string& why = "scripted failure");
  void emit(const std::string& phase, const std::string& adType, bool isError, const std::string& response = "");
  void setBannerHeight(double h) { bannerHeight_ = h; }

  // What was asked of the plugin, one line a call ("init", "load banner", "show interstitial").
  const std::vector<std::string>& calls() const { return calls_; }
  const TableRef& lastParams() const { return lastParams_; }
  bool consent() const { return consent_; }
  bool initialised() const { return initialised_; }
  double videoAdVolume() const { return volume_; }
  const std::string& provider() const { return provider_; }

 private:
  void record(const std::string& call, const TableRef& params);
  bool errorFor(const std::string& phase) const { return errors_.count(phase) > 0; }

  std::string provider_;
  Value listener_;
  std::vector<std::string> calls_;
  TableRef lastParams_;
  std::set<std::string> errors_, loaded_, showing_;
  bool consent_ = false, initialised_ = false;
  double bannerHeight_ = 50, volume_ = 1;
};

// The process's plugin of a provider ("admob", "applovin"), made on first use.
Plugin& plugin(const std::string& provider);
// Forgets every plugin (tests).
void resetPlugins();

}  // namespace engine::ads
