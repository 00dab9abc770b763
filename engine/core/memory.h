// Memory counters for developer displays: the bytes of renderer textures alive (counted where
// textures are made and freed), and the process's resident memory.
#pragma once
#include <cstdint>

namespace engine {

// Called where a renderer texture is made (+bytes) and freed (-bytes).
void countTextureMemory(int64_t bytes);
// Bytes of renderer textures alive now.
int64_t textureMemory();
// The process's resident memory in bytes (0 where it cannot be read).
int64_t residentMemory();

}  // namespace engine
