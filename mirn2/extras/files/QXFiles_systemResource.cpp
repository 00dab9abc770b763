// Root object `resource`: reads its root from the files object it was attached to.
#include "mirn2/extras/files/QXFiles_systemResource.h"

#include "engine/modules.h"
#include "mirn2/core/variables.h"
#include "mirn2/extras/files.h"
#include "mirn2/extras/files/QXFiles_util.h"

namespace mirn::files::resource {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
constexpr const char* kPath = "mirn2/extras/files/QXFiles_systemResource";

TableRef& filesObject() {
  static TableRef f;
  return f;
}
}  // namespace

std::string getRoot() {
  TableRef f = filesObject() ? filesObject() : files::object();
  return f->str("resourceRoot");
}

std::string getPath(const std::string& relativePath) {
  // Android names resource files by their path relative to the app.
  if (onAndroid) return util::repairPath(relativePath);
  return util::repairPath(getRoot() + relativePath);
}

void attach(const TableRef& files) {
  filesObject() = files;
  if (files) files->set("resource", engine::require(kPath));
}

namespace {
const bool reg = engine::registerModule(kPath, [] {
  auto t = Table::make();
  t->set("getRoot", engine::fn([] { return getRoot(); }));
  t->set("getPath", engine::fn([](const Args& a) { return getPath(a.empty() || a[0].isNil() ? std::string() : a[0].toString()); }));
  t->set("attach", engine::fn([](const Args& a) {
           attach(!a.empty() && a[0].isTable() ? a[0].table() : nullptr);
         }));
  return Value(t);
});
}  // namespace

}  // namespace mirn::files::resource
