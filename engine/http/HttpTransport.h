// The leaderboard client's HTTP transport on the desktop. cpp-httplib, with the TLS and compression
// libraries it brings (a dozen, some milliseconds of dynamic linking), lives in a module of its own
// (libtorvane-http.so, engine/http/HttpModule.cpp) that the first request loads, so that the program
// starts without them.
#pragma once

#include <string>

namespace tv::http {

/// The module's one entry point (extern "C", named kPerformSymbol): performs `method` ("GET" or "POST", the
/// body as JSON) on `path` at the server `url`, with `token` as the bearer when not empty. Returns the
/// HTTP status with the answer's body in `*answer`, or 0 when there is no answer.
using Perform = int (*)(const char* url, const char* method, const char* path, const char* token,
                        const char* body, std::string* answer);
inline constexpr const char* kPerformSymbol = "torvane_http_perform";
/// The module's file, looked up next to the program, then in ../lib/torvane/modules from it (installed).
inline constexpr const char* kModuleFile = "libtorvane-http.so";

} // namespace tv::http
