// Root object `temporary`: reads its root from the files object it was attached to.
#include "mirn2/extras/files/QXFiles_systemTemporary.h"

#include "mirn2/extras/files/QXFiles_root.h"

namespace mirn::files::temporary {

namespace {
constexpr const char* kPath = "mirn2/extras/files/QXFiles_systemTemporary";

root::RootObject& rootObject() {
  static root::RootObject r("temporary", kPath);
  return r;
}
}  // namespace

std::string getRoot() { return rootObject().getRoot(); }

std::string getPath(const std::string& relativePath) { return rootObject().getPath(relativePath); }

void attach(const engine::TableRef& files) { rootObject().attach(files); }

namespace {
const bool reg = root::registerRootModule(kPath, getRoot, getPath, attach);
}  // namespace

}  // namespace mirn::files::temporary
