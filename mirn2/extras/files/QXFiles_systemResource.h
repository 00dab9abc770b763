// Root object `resource` of the kit's file-utilities object (module
// mirn2/extras/files/QXFiles_systemResource): the Resource directory's root and paths under it.
#pragma once
#include <string>

#include "engine/core/value.h"

namespace mirn::files::resource {

// `resourceRoot` of the files object: the directory's path and its separator.
std::string getRoot();
// The root followed directly by relativePath, repaired (not forced). On Android the relative path alone, repaired.
std::string getPath(const std::string& relativePath);

// The module's `attach(files)`: keeps the files object and stores `resource` in it.
void attach(const engine::TableRef& files);

}  // namespace mirn::files::resource
