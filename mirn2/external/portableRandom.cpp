// The portable random generator, on OpenSSL's MD5.
#include "mirn2/external/portableRandom.h"

#include <openssl/evp.h>

#include <cmath>
#include <stdexcept>

#include "engine/core/modules.h"
#include "mirn2/core/extensions/math.h"
#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"

namespace mirn::prand {

using engine::Args;
using engine::Table;
using engine::Value;

// Draws repeatable pseudo-random whole numbers by reading an MD5 digest one byte at a time and
// hashing the digest again once it is used up. The state lives in the generator table: the digest,
// the 1-based position of the next byte and a running step count. A generator must be seeded, by
// seed or randomize, before randInt or step will accept it.
std::string md5(std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(data.data(), data.size(), out, &len, EVP_md5(), nullptr) || len != 16)
    throw std::runtime_error("prand: MD5 is not available");
  return std::string(reinterpret_cast<char*>(out), len);
}

namespace {
// Position 0 marks a generator that was never seeded; seeding sets it to 1 and later calls only
// raise it or return it to 1.
void requireSeeded(const TableRef& g, const char* what) {
  if (!g || g->num("pos") == 0) throw std::invalid_argument(std::string("prand.") + what + ": the generator was never seeded");
}
void redigest(const TableRef& g) {
  // The input is the 16 raw bytes of the old digest, not a hexadecimal text of them.
  g->set("digest", Value(md5(g->get("digest").asString())));
  g->set("pos", 1);
}
}  // namespace

void seed(const TableRef& g, const std::string& s) {
  if (!g) return;
  g->set("my_step", 0);
  g->set("my_seed", Value(s));
  g->set("digest", Value(md5(s)));
  g->set("pos", 1);
}

// The random number is turned into text and kept as my_seed, so passing that text to seed replays
// the sequence.
void randomize(const TableRef& g) { seed(g, engine::numberToText(math::random01())); }

int randInt(const TableRef& g, std::optional<double> min, std::optional<double> max) {
  double lo = min.value_or(0);
  double hi = max.value_or(lo + 255);
  requireSeeded(g, "randInt");
  // Written as a negated condition so that NaN bounds are refused too. One byte has 256 values,
  // hence the span limit of 255.
  if (!(hi - lo >= 1 && hi - lo <= 255))
    throw std::invalid_argument("prand.randInt: max - min must be from 1 to 255");
  if (g->num("pos") > 16) redigest(g);
  const std::string d = g->get("digest").asString();
  int pos = static_cast<int>(g->num("pos"));
  // Without the unsigned cast, bytes above 127 could turn negative where char is signed.
  unsigned char b = pos >= 1 && pos <= static_cast<int>(d.size()) ? static_cast<unsigned char>(d[pos - 1]) : 0;
  // Scales the byte to the range: for 1 to 6, byte 200 gives floor(200 * 6 / 256) + 1 = 5, and
  // byte 255 gives 6, never more.
  double r = std::floor(b * (hi - lo + 1) / 256) + lo;
  g->set("pos", pos + 1);
  g->set("my_step", g->num("my_step") + 1);
  return static_cast<int>(r);
}

void step(const TableRef& g, double n) {
  requireSeeded(g, "step");
  // The first test also rejects NaN, and the upper bound keeps the conversion to long long in
  // range.
  if (!(n >= 0) || n != std::floor(n) || n > 1e12) throw std::invalid_argument("prand.step: the count must be a whole number, 0 or more");
  auto whole = static_cast<long long>(n);
  for (long long i = 0; i < whole / 16; ++i) {
    redigest(g);
    g->set("my_step", g->num("my_step") + 16);
  }
  g->set("pos", g->num("pos") + static_cast<double>(whole % 16));
  g->set("my_step", g->num("my_step") + static_cast<double>(whole % 16));
}

TableRef newGenerator() {
  auto g = Table::make();
  g->set("pos", 0);
  g->set("my_step", 0);
  // Called as g:m(...): the generator comes first.
  bind::add(g, {
      {"randInt", bind::fn(randInt)},
      // The seed is any value as printed, nil as "nil".
      {"seed", bind::fn([](const TableRef& gen, const bind::Printed& s) { seed(gen, s); })},
      {"randomize", bind::fn(randomize)},
      // A count that is not a number is refused as not whole.
      {"step", bind::fn([](const TableRef& gen, const Value& n) { step(gen, n.isNil() ? kStep : n.asNumber(NAN)); })},
  });
  return g;
}

namespace {
const bool reg = engine::registerModule("mirn2/external/portableRandom", [] {
  auto t = Table::make();
  bind::add(t, {{"new", bind::fn(newGenerator)}});  // C++ only: md5, the digest under the generator
  library("math")->set("prand", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::prand
