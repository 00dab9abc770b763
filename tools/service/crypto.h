// Small crypto helpers of the stand-in service: random tokens, salted password hashes,
// URL signatures and the Base64 of the Basic credential. All of it is OpenSSL underneath.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zvservice {

// Hex text of `bytes` random bytes from the OpenSSL generator.
std::string randomHex(std::size_t bytes);

// "pbkdf2-sha256$ITER$SALT$HASH" (hex fields) for a fresh random salt.
std::string hashPassword(std::string_view password);
// True when password matches a record made by hashPassword; a malformed record never matches.
bool verifyPassword(std::string_view password, std::string_view record);

// Hex HMAC-SHA256 of message under key.
std::string hmacHex(std::string_view key, std::string_view message);

// Comparison whose time does not depend on where the texts first differ.
bool sameText(std::string_view a, std::string_view b);

std::string base64Encode(std::string_view bytes);
// Strict standard Base64 (padding optional); nothing for malformed input.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace zvservice
