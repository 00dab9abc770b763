// The kit in tests that share one process. The kit starts once per process, so a later
// mirn::init with other lists does nothing: a test loads the extras it needs with loadExtras
// after its init (a module loaded already is left as it is).
#pragma once
#include <initializer_list>
#include <string>

#include "engine/core/modules.h"

namespace zvtest {

inline void loadExtras(std::initializer_list<const char*> names) {
  for (const char* n : names) engine::require(std::string("mirn2/extras/") + n);
}

}  // namespace zvtest
