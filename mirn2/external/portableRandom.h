// The portable random generator (module mirn2/external/portableRandom, `prand` of the math
// library): small random integers from chained MD5 digests (RFC 1321), so one seed gives one
// sequence on every platform. The generator's state lives in its table: my_seed, digest (16 raw
// bytes), pos (1 to 17; 0 before seed) and my_step.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace mirn::prand {

using engine::TableRef;

// The 16 raw bytes of the MD5 digest of data.
std::string md5(std::string_view data);

// A new, unseeded generator table with its methods (randInt, seed, randomize, step).
TableRef newGenerator();
void seed(const TableRef& g, const std::string& s);
void randomize(const TableRef& g);
// The next integer from min (default 0) to max (default min + 255). Caller errors
// (std::invalid_argument): an unseeded generator, max - min outside 1..255.
int randInt(const TableRef& g, std::optional<double> min = {}, std::optional<double> max = {});
// Moves on by n (default 1). Caller errors: unseeded, n negative or not whole.
inline constexpr double kStep = 1;
void step(const TableRef& g, double n = kStep);

}  // namespace mirn::prand
