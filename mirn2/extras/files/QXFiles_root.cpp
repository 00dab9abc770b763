// The file utilities' roots: the named folders (resource, documents, temporary, desktop,
// my documents) a path is taken relative to.
#include "mirn2/extras/files/QXFiles_root.h"

#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/extras/files.h"
#include "mirn2/extras/files/QXFiles_util.h"

namespace mirn::files::root {

using engine::Table;
using engine::TableRef;
using engine::Value;

// Reads a root field by name at each call, so a changed field takes effect at once: "documents"
// looks up "documentsRoot". getPath() builds on getRoot(), and both use the shared files object
// until attach() supplies one.
std::string RootObject::getRoot() const {
  TableRef f = files_ ? files_ : files::object();
  return f->str(std::string(name_) + "Root");
}

std::string RootObject::getPath(const std::string& relativePath) const {
  // The parts are joined as they are, so the root has to carry its trailing separator.
  return util::repairPath(getRoot() + relativePath);
}

void RootObject::attach(const TableRef& files) {
  files_ = files;
  // A null files object stores nothing and returns getRoot() to the shared one.
  if (files) files->set(name_, engine::require(modulePath_));
}

bool registerRootModule(const char* modulePath, std::string (*getRoot)(),
                        std::string (*getPath)(const std::string&), void (*attach)(const TableRef&)) {
  // The function pointers are captured by value, since the parameters are gone when the module
  // loads.
  return engine::registerModule(modulePath, [getRoot, getPath, attach] {
    auto t = Table::make();
    bind::add(t, {
        {"getRoot", bind::fn(getRoot)},
        {"getPath", bind::fn(getPath)},
        {"attach", bind::fn(attach)},
    });
    return Value(t);
  });
}

}  // namespace mirn::files::root
