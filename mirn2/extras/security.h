// The substitution encoder (module mirn2/extras/security): swaps single characters of text under
// a key so the kit's JSON files do not show their content at a glance. This is obfuscation, not
// protection: anyone with the program or a few encoded files can read them back. Never rely on
// it to keep a secret.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/files.h"
#include "engine/core/value.h"

namespace mirn::security {

using engine::Dir;
using engine::Value;

// The 92 characters the key covers (printable ASCII without the double quote, the apostrophe
// and the backslash), in the order of the key string.
const std::string& alphabet();

// Each byte replaced by its cipher (plain) character; bytes the key does not cover pass
// unchanged. Without a key in force the text comes back as it is.
std::string encode(std::string_view text);
std::string decode(std::string_view text);
// A new key: a random permutation of the whole alphabet.
void genKey();
// The key as a key file (JSON object, cipher character to plain character).
void saveKey(const std::string& fileName, Dir base = Dir::Documents);
// Reads a key file; what it holds becomes the key. nil (and no key in force) when it cannot be read.
Value loadKey(const std::string& fileName, Dir base = Dir::Documents);
// The 184-character key string of the key in force; nullopt without a key.
std::optional<std::string> getKeyString();
std::optional<std::string> printKeyString();
// A key from pairs of plain and cipher characters; false (key unchanged) for no text or an odd length.
bool loadKeyFromKeyString(const std::optional<std::string>& keyString);
// True when decode(encode(text)) gives text back under the key in force: a key that is not
// one-to-one would lose data in an encoded file.
bool roundTrips(std::string_view text);

// The default key string: the setting MIRN_SECURITY_KEY when it holds a key string of even
// length, else the kit's built-in one.
std::string defaultKeyString();

}  // namespace mirn::security
