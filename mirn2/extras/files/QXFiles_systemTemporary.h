// Root object `temporary` of the kit's file-utilities object (module
// mirn2/extras/files/QXFiles_systemTemporary): the Temporary directory's root and paths under it.
#pragma once
#include <string>

#include "engine/core/value.h"

namespace mirn::files::temporary {

// `temporaryRoot` of the files object: the directory's path and its separator.
std::string getRoot();
// The root followed directly by relativePath, repaired (not forced).
std::string getPath(const std::string& relativePath);

// The module's `attach(files)`: keeps the files object and stores `temporary` in it.
void attach(const engine::TableRef& files);

}  // namespace mirn::files::temporary
