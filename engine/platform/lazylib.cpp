#include "engine/platform/lazylib.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace engine::lazylib {
namespace {
std::mutex gMutex;
std::map<std::string, void*>& loaded() {
  static std::map<std::string, void*> m;  // soname -> handle (nullptr: could not be loaded)
  return m;
}
}  // namespace

void* open(const char* soname) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto [it, fresh] = loaded().try_emplace(soname, nullptr);
  if (fresh) {
    // Local: the program reaches the library through symbol() alone, and nothing loaded later
    // binds to it by accident. Bound at once, so a missing function shows here and not mid-call.
    it->second = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!it->second) {
      const char* why = ::dlerror();
      std::fprintf(stderr, "cannot load the library %s: %s\n", soname, why ? why : "unknown reason");
    }
  }
  return it->second;
}

void* symbol(const char* soname, const char* name) {
  void* lib = open(soname);
  if (!lib) return nullptr;
  std::lock_guard<std::mutex> lock(gMutex);  // dlerror's state is per thread, but keep one report at a time
  ::dlerror();
  void* p = ::dlsym(lib, name);
  if (!p) {
    const char* why = ::dlerror();
    std::fprintf(stderr, "the library %s has no %s: %s\n", soname, name, why ? why : "not found");
  }
  return p;
}

}  // namespace engine::lazylib
