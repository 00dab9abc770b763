// The status test shared by the service client and the download handler.
#include "scripts/responses.h"

#include "engine/platform/http.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"

namespace zv::responses {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

CodeCheck checkCode(const TableRef& completion, bool debugEn) {
  CodeCheck out;
  if (!completion) {
    out.status = -1;
    return out;
  }
  out.status = completion->get("status").asNumber(-1);
  out.isError = out.status > 300;
  if (debugEn && out.isError) {
    // Signed URLs carry their signature in the query: keep it out of the log.
    engine::logLine("\n\nERROR! - Error Code: " + engine::numberToText(out.status));
    engine::logLine(engine::http::redactUrl(completion->str("url")));
    engine::logLine(completion->get("response").toString());
  }
  return out;
}

TableRef moduleTable() {
  static TableRef t = [] {
    auto m = Table::make();
    m->set("checkCode", engine::fn([](const Args& a) -> Value {
             TableRef c = !a.empty() && a[0].isTable() ? a[0].table() : nullptr;
             auto r = checkCode(c, a.size() > 1 && a[1].truthy());
             return Table::list({r.isError, r.status});
           }));
    return m;
  }();
  return t;
}

namespace {
const bool registered = engine::registerModule("scripts/responses", [] { return Value(moduleTable()); });
}

}  // namespace zv::responses
