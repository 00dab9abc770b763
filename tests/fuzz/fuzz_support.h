// Shared pieces of the fuzz targets: each target is one source defining LLVMFuzzerTestOneInput,
// built against libFuzzer when clang is present (tools/fuzz.sh) and otherwise with replay.cpp,
// which CTest runs over the target's corpus in tests/fuzz/corpus/<name>.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zvfuzz {

inline std::string_view bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A property every input must keep; a broken one is a finding, reported like a crash.
inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

// Quiet diagnostics, app folders in a scratch folder of this process (removed at exit), and
// the loop on the virtual clock: set up once per process.
void setUpEngine();

}  // namespace zvfuzz
