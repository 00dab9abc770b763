// Particle emitters from any JSON parameter table: a few steps run without a fault, and the
// particle count stays under the clamped maximum (a huge count never allocates).
#include <memory>
#include <string>

#include "engine/display/emitter.h"
#include "engine/core/json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvfuzz::setUpEngine();
  engine::Value v = engine::json::decode(std::string(zvfuzz::bytes(data, size)));
  if (!v.isTable()) return 0;
  engine::EmitterParams p = engine::emitterParamsFrom(v.table());
  zvfuzz::require(p.maxParticles >= 0 && p.maxParticles <= engine::kMaxParticles, "maxParticles clamped");
  auto e = std::make_shared<engine::EmitterObject>(p, nullptr, 1);
  for (int i = 0; i < 4; ++i) e->update(0.05);
  zvfuzz::require(e->particleCount() <= p.maxParticles, "never more particles than the maximum");
  e->localBounds();
  return 0;
}
