// Prints every LAN messaging event: for watching a host and a receiver find each other.
#include "mirn2/extras/reflector/events.h"

#include <functional>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/reflector/shared.h"

namespace mirn::reflector::events {

using engine::Args;
using engine::TableRef;
using engine::Value;

namespace {

// A listener printing `lines` of the event, then (unless quiet) the library event's name, then
// (unless undumped) the event's dump marked with its name.
void add(const char* name, const char* label, std::function<void(const TableRef&)> lines, bool nameLine = true,
         bool dumped = true) {
  // Captures by copy, since the listener outlives this call. For name and label only the pointers
  // are copied, so they must be string literals or text that lives as long.
  listen(name, Value(engine::fn([=](const Args& a) {
           TableRef e = arg(a, 0).table();
           // An event that is not a table is skipped silently, so the lines functions can use e
           // without a check.
           if (!e) return;
           lines(e);
           if (nameLine) engine::logLine(label);
           if (dumped) tbl::dump(e, std::string(name));
         })));
}

// Each call adds a full new set of listeners, so it must run once; the module loader below sees to
// that.
void registerAll() {
  add("lanConnected", "connected to a host", [](const TableRef& e) {
    print({Value("broadcast"), e->get("customBroadcast")});
    print({Value("serverIP,"), e->get("serverIP")});
    // Printed in place of the label, which the false below switches off.
    engine::logLine("connection established");
  }, false);
  // With both defaults on, one event prints the three lines here, then "host found", then the
  // dump.
  add("lanServerFound", "host found", [](const TableRef& e) {
    print({Value("broadcast"), e->get("customBroadcast")});
    print({Value("server name,"), e->get("serverName")});
    print({Value("server IP:"), e->get("serverIP")});
  });
  // The last argument turns the dump off; the reason, the address and the label are still printed.
  add("lanDisconnected", "disconnected", [](const TableRef& e) {
    print({Value("disconnected b/c "), e->get("message")});
    print({Value("serverIP "), e->get("serverIP")});
  }, true, false);
  // Registered directly because it prints the message contents after the dump, which add has no
  // place for. The add below puts a second listener on the same event, so one message is reported
  // by both.
  listen("lanMessage", Value(engine::fn([](const Args& a) {
           TableRef e = arg(a, 0).table();
           if (!e) return;
           print({Value("message = "), e->get("message")});
           engine::logLine("message received");
           tbl::dump(e, std::string("lanMessage"));
           tbl::print_r(e->get("message"));
         })));
  add("lanMessage", "message received", [](const TableRef& e) {
    print({Value("broadcast"), e->get("client")});
    print({Value("message,"), e->get("message")});
  });
  // Two identical listeners, so one received file is reported twice.
  for (int i = 0; i < 2; ++i)
    add("lanFileReceived", "file received", [](const TableRef& e) { print({Value("filename = "), e->get("filename")}); });
  add("lanConnectionFailed", "connection failed", [](const TableRef& e) { print({Value("serverIP = "), e->get("serverIP")}); });
  add("lanClientJoined", "peer joined", [](const TableRef& e) { print({Value("client object: "), e->get("client")}); });
  add("lanClientDropped", "peer dropped", [](const TableRef& e) {
    print({Value("client object "), e->get("client")});
    print({Value("dropped b/c ,"), e->get("message")});
  });
}

const bool reg = engine::registerModule("mirn2/extras/reflector/events", [] {
  static bool registered = false;
  // The loader function can run again; without the flag each further run would double every
  // printed line.
  if (!registered) registerAll();
  registered = true;
  // An empty table, as the module's whole effect is its listeners.
  return Value(engine::Table::make());
});

}  // namespace

}  // namespace mirn::reflector::events
