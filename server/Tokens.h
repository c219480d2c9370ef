// Player tokens: 256 random bits shown once as 64 hex digits; the server keeps only their SHA-256.
#pragma once

#include <string>
#include <string_view>

namespace torvane::server {

/// A new token from the system's random source (64 lowercase hex digits).
std::string newToken();
/// SHA-256 of `data` in lowercase hex.
std::string sha256Hex(std::string_view data);
/// True for 64 hex digits.
bool wellFormedToken(std::string_view token);

} // namespace torvane::server
