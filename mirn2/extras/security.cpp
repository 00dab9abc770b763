// The substitution encoder. The key maps cipher bytes to plain bytes; encoding uses the
// inverse, kept beside it.
#include "mirn2/extras/security.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <map>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/loadMIRN.h"

namespace mirn::security {

using engine::Args;
using engine::Table;
using engine::TableRef;

namespace {

const char* const kBuiltInKey =
    "a*bYcId]e#fag0hvi:jnk+l|mNnCoppMq(r&s{t_uUvuwXx?yizGAoBfCWDOE-FPG3HRI J1K<LEMlN6O7PwQ2R=S!T)U[VdWtX/"
    "Y9ZB0g1%2k3F4m5,6@7c859b L!K#$$T%~&D(z)y*H+;,q-x.`/4:Q;^<r=j>h?A@}[>]S^s_Z`8{e|V}J~.";

struct Key {
  bool inForce = false;
  std::map<unsigned char, unsigned char> toPlain;  // cipher -> plain, as loaded
  std::array<int, 256> toCipher{};                 // plain -> cipher, -1 when not covered
  void rebuild() {
    toCipher.fill(-1);
    for (auto [c, p] : toPlain) toCipher[p] = c;
  }
};

Key& K() {
  static Key k;
  return k;
}

void setKey(std::map<unsigned char, unsigned char> m) {
  K().toPlain = std::move(m);
  K().inForce = true;
  K().rebuild();
}

}  // namespace

const std::string& alphabet() {
  static const std::string a = [] {
    std::string s;
    for (char c = 'a'; c <= 'z'; ++c) s += c;
    for (char c = 'A'; c <= 'Z'; ++c) s += c;
    for (char c = '0'; c <= '9'; ++c) s += c;
    for (int c = 32; c < 127; ++c)
      if (!std::isalnum(c) && c != '"' && c != '\'' && c != '\\') s += static_cast<char>(c);
    return s;
  }();
  return a;
}

std::string encode(std::string_view text) {
  std::string out(text);
  if (!K().inForce) return out;
  for (char& ch : out)
    if (int c = K().toCipher[static_cast<unsigned char>(ch)]; c >= 0) ch = static_cast<char>(c);
  return out;
}

std::string decode(std::string_view text) {
  std::string out(text);
  if (!K().inForce) return out;
  const auto& m = K().toPlain;
  for (char& ch : out)
    if (auto it = m.find(static_cast<unsigned char>(ch)); it != m.end()) ch = static_cast<char>(it->second);
  return out;
}

bool roundTrips(std::string_view text) { return decode(encode(text)) == text; }

void genKey() {
  auto list = Table::make();
  for (char c : alphabet()) list->push(Value(std::string(1, c)));
  tbl::shuffle(list);
  std::map<unsigned char, unsigned char> m;
  const std::string& a = alphabet();
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string c = list->get(static_cast<int>(i + 1)).asString();
    if (!c.empty()) m[static_cast<unsigned char>(c[0])] = static_cast<unsigned char>(a[i]);
  }
  setKey(std::move(m));
}

void saveKey(const std::string& fileName, Dir base) {
  auto t = Table::make();
  for (auto [c, p] : K().toPlain) t->set(std::string(1, static_cast<char>(c)), Value(std::string(1, static_cast<char>(p))));
  tbl::save(Value(t), fileName, base);
}

Value loadKey(const std::string& fileName, Dir base) {
  Value v = tbl::load(fileName, base);
  if (!v.isTable()) {
    K() = Key{};
    K().rebuild();
    return Value();
  }
  // Taken as it is; entries that are not one character to one character cannot map a byte.
  std::map<unsigned char, unsigned char> m;
  v.table()->each([&](const Value& k, const Value& p) {
    std::string ks = k.toString(), ps = p.toString();
    if (ks.size() == 1 && ps.size() == 1) m[static_cast<unsigned char>(ks[0])] = static_cast<unsigned char>(ps[0]);
  });
  setKey(std::move(m));
  return v;
}

std::optional<std::string> getKeyString() {
  if (!K().inForce) return std::nullopt;
  std::string out;
  for (char c : alphabet()) {
    out += c;
    int e = K().toCipher[static_cast<unsigned char>(c)];
    out += e >= 0 ? static_cast<char>(e) : c;
  }
  return out;
}

std::optional<std::string> printKeyString() {
  auto s = getKeyString();
  if (s) engine::logLine("'" + *s + "'");
  return s;
}

bool loadKeyFromKeyString(const std::optional<std::string>& keyString) {
  if (!keyString) {
    engine::logLine("ERROR loadKeyFromKeyString() - No 'keyString' passed!");
    return false;
  }
  const std::string& s = *keyString;
  if (s.size() % 2 != 0) {
    engine::logLine("ERROR loadKeyFromKeyString() - keString:len() not divisible by 2\t" + std::to_string(s.size()) +
                    "\t1");
    return false;
  }
  std::map<unsigned char, unsigned char> m;
  for (size_t i = 0; i + 1 < s.size(); i += 2) m[static_cast<unsigned char>(s[i + 1])] = static_cast<unsigned char>(s[i]);
  setKey(std::move(m));
  return true;
}

std::string defaultKeyString() {
  if (const char* env = std::getenv("MIRN_SECURITY_KEY"); env && *env && std::string_view(env).size() % 2 == 0)
    return env;
  return kBuiltInKey;
}

namespace {

// A text that may be missing: nil in, nil out.
engine::FnRef optionalText(std::string (*f)(std::string_view)) {
  return bind::fn([f](const std::optional<std::string>& s) -> std::optional<std::string> {
    if (!s) return std::nullopt;
    return f(*s);
  });
}

TableRef moduleTable() {
  auto t = Table::make();
  // The file names and the round-trip text are any value as printed, nil as "nil".
  bind::add(t, {
      {"encode", optionalText(encode)},
      {"decode", optionalText(decode)},
      {"genKey", bind::fn(genKey)},
      {"saveKey", bind::fn([](const Value& fileName, Dir base) { saveKey(fileName.toString(), base); })},
      {"loadKey", bind::fn([](const Value& fileName, Dir base) { return loadKey(fileName.toString(), base); })},
      {"getKeyString", bind::fn(getKeyString)},
      {"printKeyString", bind::fn(printKeyString)},
      {"loadKeyFromKeyString", bind::fn(loadKeyFromKeyString)},
      {"roundTrips", bind::fn([](const Value& text) { return roundTrips(text.toString()); })},
      // C++ only: defaultKeyString, the built-in key the module loads itself.
  });
  return t;
}

const bool reg = engine::registerModule("mirn2/extras/security", [] {
  loadKeyFromKeyString(defaultKeyString());
  TableRef t = moduleTable();
  kit()->set("security", Value(t));
  return Value(t);
});

}  // namespace

}  // namespace mirn::security
