#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/Services.h"

namespace devserver::secrets {

// A crypto_pwhash_str hash of the password (Argon2id, with its own salt), or nothing when
// libsodium cannot hash (out of memory).
std::optional<std::string> hashPassword(std::string_view password, PasswordHashing cost);
// Whether the password matches a hash made by hashPassword (at any cost).
bool verifyPassword(const std::string& hash, std::string_view password);
// What an account stores in place of a hash when it has no password yet (a seeded machinist's):
// no password matches it, so nobody signs in to it by password until a reset sets one.
inline constexpr std::string_view kNoPasswordHash = "!";

// `bytes` random bytes from libsodium, as lower-case hexadecimal.
std::string randomHex(std::size_t bytes);
// A uniformly random decimal code of `digits` digits ("004217").
std::string randomDigits(int digits);

// The hash a high-entropy secret (an access code) is stored and looked up by: BLAKE2b-256 in hex.
std::string lookupHash(std::string_view secret);

// `text` sealed under a key derived from `secret` (XSalsa20-Poly1305 with a random nonce), as
// hexadecimal: only a holder of the secret reads it back.
std::string seal(std::string_view secret, std::string_view text);
// The text sealed under `secret`; nothing when `sealed` is not such a text under that secret.
std::optional<std::string> unseal(std::string_view secret, std::string_view sealed);

// BLAKE2b-256 of a file's bytes in hex, read a block at a time; nothing when it cannot be read.
std::optional<std::string> fileDigest(const std::filesystem::path& file);

// HMAC-SHA256 of `message` under `key`, in lower-case hexadecimal.
std::string hmacSha256Hex(std::string_view key, std::string_view message);

// Comparison whose time does not depend on where the texts differ.
bool equalSecrets(std::string_view a, std::string_view b);

}  // namespace devserver::secrets
