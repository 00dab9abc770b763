// The ad wrappers' shared life: prepare once, fan every plugin event out, disable for good.
#include "mirn2/extras/adHelpers/wrapper.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"
#include "mirn2/core/extensions/timer.h"

namespace mirn::adHelpers {

using engine::Args;
using engine::Table;

namespace {
// One switch for all wrappers: setting it through the prepare of one changes what the others show.
bool gFakeAds = false;
// Every wrapper made, for resetAll; they live as long as the process.
std::vector<Wrapper*>& made() {
  // A static inside the function exists as soon as the first wrapper is constructed, whatever the
  // order in which statics are initialised. The pointers are not owned.
  static std::vector<Wrapper*> w;
  return w;
}
}  // namespace

void resetAll() {
  for (Wrapper* w : made()) w->reset();
  setFakeAdsEnabled(false);
  engine::ads::resetPlugins();
}

bool fakeAdsEnabled() { return gFakeAds; }
void setFakeAdsEnabled(bool on) { gFakeAds = on; }

TableRef fakeModule() {
  // Null unless the fake module has been loaded; callers then draw nothing.
  if (!engine::moduleLoaded("mirn2/extras/adHelpers/fakeAdsHelper")) return nullptr;
  return kit()->sub("fakeAdsHelper");
}

std::string traceText(const Value& v) { return v.isString() ? v.asString() : v.toString(); }

Wrapper::Wrapper(std::string name, std::string provider, TableRef defaults)
    : name_(std::move(name)), provider_(std::move(provider)), defaults_(std::move(defaults)) {
  reset();
  made().push_back(this);
}

void Wrapper::reset() {
  state_ = State::Unprepared;
  // prepare adds this member to the script table, so going back to the unprepared state takes it
  // away. The table is held weakly and may be gone.
  if (auto t = members_.lock()) t->set("disableModule", Value());
  listeners_.clear();
  settings_ = Table::make();
  // Copied entry by entry, so that params merged later do not alter the defaults.
  defaults_->each([&](const Value& k, const Value& v) { settings_->set(k, v); });
  // Captures `this`, so the wrapper must outlive the plugin's use of this function. An event that
  // is not a table is ignored.
  eventFn_ = Value(engine::fn([this](const Args& a) {
    if (auto e = arg(a, 0).table()) onEvent(e);
  }));
}

void Wrapper::trace(const std::string& op, const std::vector<Value>& args) const {
  if (!settings_->flag("verbose")) return;
  std::string line = name_ + ": " + op + "(";
  for (size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + traceText(args[i]);
  engine::logLine(line + ")");
}

void Wrapper::prepare(bool enabled, const TableRef& params) {
  // Only the first call counts. prepare(false) also uses it up: a later prepare(true) does nothing
  // until reset.
  if (state_ != State::Unprepared) return;
  if (!enabled) {
    state_ = State::Disabled;
    return;
  }
  // Merged before the verbose test, so `verbose` given in these params already applies to this
  // call.
  if (params) params->each([&](const Value& k, const Value& v) { settings_->set(k, v); });
  // Only a boolean changes the shared switch; without one it stays as another wrapper may have
  // left it.
  if (params && params->get("enableFakeAds").isBool()) setFakeAdsEnabled(params->get("enableFakeAds").asBool());
  if (settings_->flag("verbose")) {
    engine::logLine(name_ + ": prepare()");
    tbl::dump(params ? params : Table::make());
  }
  state_ = State::Prepared;
  // The state is already Prepared while the plugin's init still waits for this timer.
  if (onDevice) mirn::timer::performWithDelay(settings_->num("initDelay", 30), [this] { doInit(); });
}

void Wrapper::doInit() {
  // disableModule may have been called during the delay; the plugin is then never started.
  if (state_ != State::Prepared) return;
  listeners_["init"] = Value(engine::fn([this](const Args& a) {
    TableRef e = arg(a, 0).table();
    if (!e || e->str("phase") != "init") return;
    // Drops the map's hold on the running function; the copy in onEvent's snapshot keeps it and
    // its captures alive to the end.
    listeners_.erase("init");
    if (e->flag("isError")) disableModule(true);
    else if (afterInit) afterInit();
  }));
  TableRef p = initParams ? initParams() : Table::make();
  if (settings_->flag("verbose")) {
    engine::logLine(name_ + ": doInit()");
    tbl::dump(p);
  }
  plugin().init(eventFn_, p);
}

void Wrapper::onEvent(const TableRef& event) {
  if (settings_->flag("verbose")) tbl::dump(event, name_ + ": listener()");
  // A snapshot: listeners may remove themselves, or others, while the event goes round.
  std::vector<Value> all;
  for (auto& [n, f] : listeners_) all.push_back(f);
  // A listener removed during the round still gets this event, and one added during it waits for
  // the next.
  for (auto& f : all) f.call({Value(event)});
}

void Wrapper::disableModule(bool doCleaning) {
  // From Disabled there is no way back except reset.
  if (state_ != State::Prepared) return;
  state_ = State::Disabled;
  // Without cleaning, the listeners stay and keep receiving events, since onEvent does not look at
  // the state.
  if (doCleaning) listeners_.clear();
}

void Wrapper::listen(const std::string& name, const Value& fn) {
  if (state_ != State::Prepared) return;
  trace("listen", {Value(name), fn});
  // One function per name: a new one replaces the old. The wrapper keeps its own "init", "loaded"
  // and "closed" entries in this same map.
  if (fn.isFunction()) listeners_[name] = fn;
}

void Wrapper::ignore(const std::string& name) {
  if (state_ != State::Prepared) return;
  trace("ignore", {Value(name)});
  listeners_.erase(name);
}

void Wrapper::ignoreAll() {
  if (state_ != State::Prepared) return;
  trace("ignoreAll");
  listeners_.clear();
}

void Wrapper::setLoadedListener(const Value& listener) {
  if (listener.isFunction()) listeners_["loaded"] = listener;
}

void Wrapper::waitForClose(const Value& onClosed) {
  // There is a single slot, so a new wait replaces an unfinished one. An error event ends the wait
  // without calling onClosed; other phases leave it in place.
  listeners_["closed"] = Value(engine::fn([this, onClosed](const Args& a) {
    TableRef e = arg(a, 0).table();
    if (!e) return;
    if (e->flag("isError")) {
      listeners_.erase("closed");
    } else if (e->str("phase") == "closed") {
      // Erased before the call, because onClosed may show the next ad and register a new "closed"
      // entry, which must survive.
      listeners_.erase("closed");
      if (onClosed.isFunction()) onClosed.call();
    }
  }));
}

TableRef Wrapper::fakes() { return fakeAdsEnabled() ? fakeModule() : nullptr; }

void Wrapper::hideBanner() {
  if (!prepared()) return;
  trace("hideBanner");
  if (onSimulator) {
    if (auto f = fakes()) f->get("hideBanner").call();
    return;
  }
  plugin().hide("banner");
}

void Wrapper::showInterstitial(const Value& done, const std::vector<Value>& fakeArgs, const TableRef& showParams) {
  if (onSimulator) {
    // With the fakes off, `done` runs at once so that the caller's flow goes on as if the ad had
    // been closed. It must be a function.
    if (auto f = fakes()) f->get("showInterstitial").call(fakeArgs);
    else done.call();
    return;
  }
  // Registered before show, so a close reported early is still caught.
  waitForClose(done);
  plugin().show("interstitial", showParams);
}

void Wrapper::addCommonMembers(const TableRef& t, std::function<void(bool, const TableRef&)> prepareFn) {
  // The closure below is stored in t itself; a strong reference would form a cycle and keep the
  // table alive.
  std::weak_ptr<Table> weak = t;
  members_ = t;
  // A listener's name is the text of any value as the trace prints it (nil: "nil").
  bind::add(t, {
      {"prepare", bind::fn([this, weak, prepareFn](bool enabled, const TableRef& params) {
         prepareFn(enabled, params);
         auto self = weak.lock();
         // disableModule appears in the table only after a prepare that left the wrapper prepared,
         // so not after prepare(false).
         if (self && prepared())
           bind::add(self, {{"disableModule", bind::fn([this](bool doCleaning) { disableModule(doCleaning); })}});
       })},
      {"listen", bind::fn([this](const bind::Printed& name, const Value& fn) { listen(name, fn); })},
      {"ignore", bind::fn([this](const bind::Printed& name) { ignore(name); })},
      {"ignoreAll", bind::fn([this] { ignoreAll(); })},
      {"hideBanner", bind::fn([this] { hideBanner(); })},
  });
}

}  // namespace mirn::adHelpers
