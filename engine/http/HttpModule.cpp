// libtorvane-http.so: the leaderboard client's requests through cpp-httplib (engine/http/HttpTransport.h).
#include <httplib.h>

#include <exception>

#include "engine/http/HttpTransport.h"

// Blocks until the one request ends; `token` must be "" rather than null, because its first
// character is read.
extern "C" __attribute__((visibility("default"))) int
torvane_http_perform(const char* url, const char* method, const char* path, const char* token,
                     const char* body, std::string* answer) {
    // A symbol looked up by name carries no type, so a mismatch with `Perform` must fail at build
    // time.
    static_assert(std::is_same_v<decltype(&torvane_http_perform), tv::http::Perform>);
    try {
        httplib::Client client(url);
        client.set_connection_timeout(3);
        client.set_read_timeout(15);
        client.set_write_timeout(10);
        httplib::Headers headers;
        if (*token) headers.emplace("Authorization", std::string("Bearer ") + token);
        // Anything but "POST" goes out as GET, without `body`.
        httplib::Result r = std::string_view(method) == "POST"
                                ? client.Post(path, headers, body, "application/json")
                                : client.Get(path, headers);
        // Leaves `*answer` untouched; a 404 is still a response and returns 404 with its body.
        if (!r) return 0;
        *answer = r->body;
        return r->status;
    } catch (const std::exception&) {
        return 0; // a URL the client can't use: as good as no answer
    }
}
