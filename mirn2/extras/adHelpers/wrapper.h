// What the two ad wrappers share (adMobHelper and appLovinHelper): the prepared / disabled
// life, the named listeners every plugin event fans out to, the delayed initialisation on a
// device, the verbose trace and the process-wide fake-ad switch. Each wrapper adds its own
// operations on top.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/platform/ads.h"
#include "engine/core/value.h"

namespace mirn::adHelpers {

using engine::TableRef;
using engine::Value;

// The fake-ad switch both wrappers read in the simulator.
bool fakeAdsEnabled();
void setFakeAdsEnabled(bool on);
// The fake module's table when it is loaded (nullptr otherwise).
TableRef fakeModule();

class Wrapper {
 public:
  enum class State { Unprepared, Prepared, Disabled };

  // name: "adMobHelper"; provider: the plugin's name ("admob"); defaults: the settings table
  // that prepare's parameters are laid over.
  Wrapper(std::string name, std::string provider, TableRef defaults);
  Wrapper(const Wrapper&) = delete;  // its event function holds on to it
  Wrapper& operator=(const Wrapper&) = delete;

  // One-shot set-up; initParams builds the plugin's initialisation table from the settings;
  // afterInit runs on a successful initialisation event.
  void prepare(bool enabled, const TableRef& params);
  void disableModule(bool doCleaning);
  void listen(const std::string& name, const Value& fn);
  void ignore(const std::string& name);
  void ignoreAll();

  bool prepared() const { return state_ == State::Prepared; }
  State state() const { return state_; }
  const TableRef& settings() const { return settings_; }
  engine::ads::Plugin& plugin() const { return engine::ads::plugin(provider_); }
  bool hasListener(const std::string& name) const { return listeners_.count(name) > 0; }
  size_t listenerCount() const { return listeners_.size(); }
  const std::string& name() const { return name_; }

  // The verbose trace line of an operation: "<name>: <op>(<args>)".
  void trace(const std::string& op, const std::vector<Value>& args = {}) const;
  // A load with a listener: it becomes "loaded" before the plugin is asked.
  void setLoadedListener(const Value& listener);
  // Registers the "closed" listener of a full-screen show: it goes on an error or on "closed",
  // and on "closed" (not on an error) runs onClosed when there is one.
  void waitForClose(const Value& onClosed);

  // Shared operations. hideBanner: the fake banner goes in the simulator, the plugin's on a
  // device. showInterstitial: in the simulator the fake module's showInterstitial with fakeArgs
  // (or done at once without fakes); on a device the wait for "closed", then the plugin's show.
  void hideBanner();
  void showInterstitial(const Value& done, const std::vector<Value>& fakeArgs, const TableRef& showParams);
  // The simulator's fake module, when the fake-ad switch is on and the module is loaded.
  static TableRef fakes();
  // The by-name members both wrappers offer: prepare (which offers disableModule once it has
  // prepared), listen, ignore, ignoreAll and hideBanner.
  void addCommonMembers(const TableRef& t, std::function<void(bool, const TableRef&)> prepareFn);

  std::function<TableRef()> initParams;
  std::function<void()> afterInit;

  // The wrapper's one event function, given to the plugin.
  void onEvent(const TableRef& event);
  // Resets everything (tests): unprepared, no listeners, default settings, and no
  // disableModule member on its by-name table.
  void reset();

 private:
  void doInit();

  std::string name_, provider_;
  TableRef defaults_, settings_;
  State state_ = State::Unprepared;
  std::map<std::string, Value> listeners_;
  Value eventFn_;
  std::weak_ptr<engine::Table> members_;  // the by-name table addCommonMembers filled
};

// Puts the process back as before any wrapper was used (tests, which share one process): every
// wrapper made so far reset, the fake-ad switch off, the ad plugins forgotten.
void resetAll();

// The text of an argument for the trace.
std::string traceText(const Value& v);

}  // namespace mirn::adHelpers
