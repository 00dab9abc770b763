// Shared libraries the program loads when it first calls them rather than at launch, so that
// start-up does not map and bind a large library (and everything it depends on) that a run may
// never use. The library's functions are defined by a small forwarding file under their own
// names (see curl_loader.cpp): the callers are unchanged, and the first call loads the library.
#pragma once

namespace engine::lazylib {

// The library with this soname, loaded once on the first call from any thread; nullptr when it
// cannot be loaded, with one diagnostic on stderr naming the library and the loader's reason.
void* open(const char* soname);
// The function or object `name` of that library (looked up in it and what it depends on, never in
// the program itself), or nullptr with one diagnostic when the library or the symbol is missing.
void* symbol(const char* soname, const char* name);

}  // namespace engine::lazylib
