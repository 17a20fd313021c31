/*
 * Wraps libsodium for the server's secrets: Argon2id password hashes, random hex tokens and digit
 * codes, unkeyed BLAKE2b lookup hashes, sealing and unsealing text under a key derived from a
 * secret, streamed file digests, HMAC-SHA256 and length-checked constant-time comparison. Each
 * public function first calls ensureSodium, so no separate start-up call is needed and the library
 * starts once, on first use. All binary results leave through hex, so stored and compared values
 * are lower-case hexadecimal text. Sealing derives its key with sealingKey, a hash keyed by a
 * fixed context, so a sealing key never equals the lookup hash of the same secret.
 */
#include "devserver/Secrets.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

namespace devserver::secrets {

namespace {

// Starts libsodium once per process, even when called from several threads at once; if it cannot
// start, the process aborts rather than running with unusable crypto.
void ensureSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) {
            std::fprintf(stderr, "tornivo-devserver: libsodium cannot start\n");
            std::abort();
        }
    });
}

std::string hex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex writes two characters per byte plus a terminating NUL, so 32 bytes need 65
    // characters; the NUL is then popped, leaving 64.
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

}  // namespace

std::optional<std::string> hashPassword(std::string_view password, PasswordHashing cost) {
    ensureSodium();
    // Fast uses libsodium's minimum operation and memory limits, and any other cost uses the
    // interactive limits; both produce strings that verifyPassword accepts.
    const bool fast = cost == PasswordHashing::Fast;
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) !=
        0) {
        // crypto_pwhash_str fails when it cannot get the memory the limit asks for.
        return std::nullopt;
    }
    return std::string(hash);
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    ensureSodium();
    // The empty and no-password markers are refused before libsodium sees them, so an account
    // holding either never matches any password.
    return !hash.empty() && hash != kNoPasswordHash &&
           crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string randomHex(std::size_t bytes) {
    ensureSodium();
    std::vector<unsigned char> buffer(bytes);
    randombytes_buf(buffer.data(), buffer.size());
    return hex(buffer.data(), buffer.size());
}

std::string randomDigits(int digits) {
    ensureSodium();
    std::string code;
    for (int i = 0; i < digits; ++i) {
        // randombytes_uniform(10) draws 0–9 without modulo bias, and the code is kept as text, so
        // leading zeros survive; digits of 0 or less give an empty string.
        code += static_cast<char>('0' + randombytes_uniform(10));
    }
    return code;
}

std::string lookupHash(std::string_view secret) {
    ensureSodium();
    unsigned char digest[crypto_generichash_BYTES];
    // An unkeyed BLAKE2b of crypto_generichash_BYTES (32) bytes, so the result is always 64 hex
    // characters and the same secret always finds the same row.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    return hex(digest, sizeof digest);
}

namespace {

// The key a secret seals under: a keyed hash of it, never the lookup hash that rows keep.
std::array<unsigned char, crypto_secretbox_KEYBYTES> sealingKey(std::string_view secret) {
    static constexpr std::string_view kContext = "tornivo sealed reply key";
    std::array<unsigned char, crypto_secretbox_KEYBYTES> key{};
    // The context string is passed as the hash key, so the result differs from lookupHash of the
    // same secret.
    crypto_generichash(key.data(), key.size(),
                       reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       reinterpret_cast<const unsigned char*>(kContext.data()), kContext.size());
    return key;
}

}  // namespace

std::string seal(std::string_view secret, std::string_view text) {
    ensureSodium();
    const auto key = sealingKey(secret);
    // Layout: nonce, then MAC, then ciphertext of the same length as the text; a 10-byte text
    // makes 24 + 16 + 10 = 50 bytes, or 100 hex characters.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      text.size());
    // A fresh random nonce on each call, so sealing the same text twice gives different output.
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                          sealed.data(), key.data());
    return hex(sealed.data(), sealed.size());
}

std::optional<std::string> unseal(std::string_view secret, std::string_view sealed) {
    ensureSodium();
    std::vector<unsigned char> bytes(sealed.size() / 2);
    std::size_t length = 0;
    // Requiring the decoded length to be exactly half the input size refuses a text only partly
    // made of hex pairs.
    if (sodium_hex2bin(bytes.data(), bytes.size(), sealed.data(), sealed.size(), nullptr, &length,
                       nullptr) != 0 ||
        length != sealed.size() / 2 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    const auto key = sealingKey(secret);
    std::string text(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // Fails when the MAC does not check, that is, under a different secret or after any change to
    // the sealed bytes.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(text.data()),
                                   bytes.data() + crypto_secretbox_NONCEBYTES,
                                   length - crypto_secretbox_NONCEBYTES, bytes.data(),
                                   key.data()) != 0) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> fileDigest(const std::filesystem::path& file) {
    ensureSodium();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    std::vector<char> block(64 * 1024);
    // The last read sets eof and fail but still leaves its partial block in gcount, so that block
    // is hashed too; a zero count adds nothing.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                                  static_cast<unsigned long long>(in.gcount()));
    }
    // Only bad() marks a read error: the eof and fail bits that end the loop are the normal end of
    // the file.
    if (in.bad()) {
        return std::nullopt;
    }
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash_final(&state, digest, sizeof digest);
    return hex(digest, sizeof digest);
}

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
    ensureSodium();
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                                key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&state, mac);
    return hex(mac, sizeof mac);
}

bool equalSecrets(std::string_view a, std::string_view b) {
    // Texts of different lengths return false at once; texts of equal length are compared by
    // sodium_memcmp, whose time does not depend on where they differ.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace devserver::secrets
