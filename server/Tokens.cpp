// Random tokens and hashes through OpenSSL.
#include "server/Tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace torvane::server {

namespace {
// Writes the high half of each byte first, so 0xA7 becomes "a7" and n bytes give 2n digits.
std::string hex(const unsigned char* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}
} // namespace

std::string newToken() {
    unsigned char bytes[32];
    // A failed random source throws, so the unfilled buffer never becomes a token.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a token");
    return hex(bytes, sizeof bytes);
}

std::string sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // EVP_Digest sets n to the digest's real length, 32 of the buffer's bytes for SHA-256.
    if (EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return hex(digest, n);
}

// Capitals are refused: newToken writes lowercase only, and the same digits in capitals would hash
// differently.
bool wellFormedToken(std::string_view token) {
    if (token.size() != 64) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace torvane::server
