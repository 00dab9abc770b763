// Root object `documents`: reads its root from the files object it was attached to.
#include "mirn2/extras/files/QXFiles_systemDocuments.h"

#include "mirn2/extras/files/QXFiles_root.h"

namespace mirn::files::documents {

namespace {
constexpr const char* kPath = "mirn2/extras/files/QXFiles_systemDocuments";

root::RootObject& rootObject() {
  static root::RootObject r("documents", kPath);
  return r;
}
}  // namespace

std::string getRoot() { return rootObject().getRoot(); }

std::string getPath(const std::string& relativePath) { return rootObject().getPath(relativePath); }

void attach(const engine::TableRef& files) { rootObject().attach(files); }

namespace {
const bool reg = root::registerRootModule(kPath, getRoot, getPath, attach);
}  // namespace

}  // namespace mirn::files::documents
