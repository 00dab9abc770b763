// Root object `resource`: reads its root from the files object it was attached to.
#include "mirn2/extras/files/QXFiles_systemResource.h"

#include "mirn2/core/variables.h"
#include "mirn2/extras/files/QXFiles_root.h"
#include "mirn2/extras/files/QXFiles_util.h"

namespace mirn::files::resource {

namespace {
constexpr const char* kPath = "mirn2/extras/files/QXFiles_systemResource";

root::RootObject& rootObject() {
  static root::RootObject r("resource", kPath);
  return r;
}
}  // namespace

std::string getRoot() { return rootObject().getRoot(); }

std::string getPath(const std::string& relativePath) {
  // Android names resource files by their path relative to the app.
  if (onAndroid) return util::repairPath(relativePath);
  return rootObject().getPath(relativePath);
}

void attach(const engine::TableRef& files) { rootObject().attach(files); }

namespace {
const bool reg = root::registerRootModule(kPath, getRoot, getPath, attach);
}  // namespace

}  // namespace mirn::files::resource
