// OpenSSL-backed helpers; see crypto.h.
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace zvservice {
namespace {

// Stored in each new record and read back by verifyPassword, so changing it affects only hashes
// made afterwards; existing records still verify with their own count.
constexpr int kIterations = 100000;
constexpr std::size_t kSaltBytes = 16;
// Existing records hold 64 hex digits for these 32 bytes. With another size none of them would
// match, because sameText refuses texts of different length.
constexpr std::size_t kHashBytes = 32;

std::string toHex(const unsigned char *p, std::size_t n) {
  static const char *digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // High half first, always in lower case: byte 0xAF becomes "af". verifyPassword compares
    // hashes as text, so the case matters.
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}

std::optional<std::vector<unsigned char>> fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::vector<unsigned char> out(hex.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned v = 0;
    auto r = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, v, 16);
    // Both digits must be consumed. For "4g" from_chars succeeds with 4 but stops one character
    // early, and only the pointer check catches that.
    if (r.ec != std::errc() || r.ptr != hex.data() + 2 * i + 2) return std::nullopt;
    out[i] = static_cast<unsigned char>(v);
  }
  return out;
}

// Returns the derived key as hex, the form in which hashPassword stores it and verifyPassword
// compares it.
std::string pbkdf2(std::string_view password, const unsigned char *salt, std::size_t saltLen,
                   int iterations) {
  unsigned char out[kHashBytes];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                        static_cast<int>(saltLen), iterations, EVP_sha256(), sizeof out,
                        out) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return toHex(out, sizeof out);
}

}  // namespace

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1)
    throw std::runtime_error("no random bytes from OpenSSL");
  return toHex(buf.data(), buf.size());
}

std::string hashPassword(std::string_view password) {
  unsigned char salt[kSaltBytes];
  if (RAND_bytes(salt, sizeof salt) != 1) throw std::runtime_error("no random bytes from OpenSSL");
  return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + toHex(salt, sizeof salt) + "$" +
         pbkdf2(password, salt, sizeof salt, kIterations);
}

bool verifyPassword(std::string_view password, std::string_view record) {
  // pbkdf2-sha256$ITER$SALT$HASH
  constexpr std::string_view tag = "pbkdf2-sha256$";
  if (record.substr(0, tag.size()) != tag) return false;
  record.remove_prefix(tag.size());
  auto d1 = record.find('$');
  // d1 and d2 are offsets after the tag was removed. For "100000$SALT$HASH" d1 is 6, so the count
  // is the first 6 characters and the salt starts at 7.
  if (d1 == std::string_view::npos) return false;
  auto d2 = record.find('$', d1 + 1);
  if (d2 == std::string_view::npos) return false;
  int iterations = 0;
  auto r = std::from_chars(record.data(), record.data() + d1, iterations);
  // The whole field must be a number, so "100x" or an empty count fails. The upper bound limits
  // how much hashing a single record can demand.
  if (r.ec != std::errc() || r.ptr != record.data() + d1 || iterations < 1 ||
      iterations > 10'000'000)
    return false;
  auto salt = fromHex(record.substr(d1 + 1, d2 - d1 - 1));
  if (!salt || salt->empty()) return false;
  std::string_view expected = record.substr(d2 + 1);
  return sameText(pbkdf2(password, salt->data(), salt->size(), iterations), expected);
}

std::string hmacHex(std::string_view key, std::string_view message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // HMAC sets len to the digest's real size, 32 for SHA-256, so the result is 64 hex digits
  // although the buffer has room for longer digests.
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char *>(message.data()), message.size(), out, &len))
    throw std::runtime_error("HMAC failed");
  return toHex(out, len);
}

bool sameText(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads a.size() bytes from both sides, so unequal lengths have to return before
  // it.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64Encode(std::string_view bytes) {
  // Four characters for each started group of three bytes: 5 bytes give 4 * (7 / 3) = 8.
  // EVP_EncodeBlock also writes a final NUL, which lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                          reinterpret_cast<const unsigned char *>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  static const std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string padded(text);
  while (padded.size() % 4 != 0) padded.push_back('=');
  std::size_t pads = 0;
  for (std::size_t i = 0; i < padded.size(); ++i) {
    char c = padded[i];
    if (c == '=') {
      // A lone leftover character is refused here too: "Q" is padded to "Q===", whose first '=' is
      // at index 1, and 1 + 2 < 4.
      if (i + 2 < padded.size()) return std::nullopt;  // only the last two may pad
      ++pads;
    } else if (pads > 0 || alphabet.find(c) == std::string_view::npos) {
      return std::nullopt;
    }
  }
  if (padded.empty() || pads > 2) return std::nullopt;
  std::string out(padded.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                          reinterpret_cast<const unsigned char *>(padded.data()),
                          static_cast<int>(padded.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded zero bytes. "QQ==" yields 3, and taking off the 2
  // pads leaves the single byte "A".
  out.resize(static_cast<std::size_t>(n) - pads);
  return out;
}

}  // namespace zvservice
