#pragma once

// What the loopback test server records of each request (see test_server.h).

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuren::test {

// One request as the server received it.
struct ReceivedRequest {
    std::string raw;      // exact bytes, up to and including the empty line
    std::string method;   // "GET", "HEAD", ...
    std::string target;   // as sent: "/a?b" or, through a proxy, "http://host:port/a?b"
    std::string path;     // target, or the path part of an absolute-form target
    std::string version;  // "HTTP/1.0", "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // in order, values trimmed
    size_t connection = 0;      // accept order of its connection, from 0
    std::string tlsServerName;  // the name the client sent as SNI ("" without TLS or SNI)
    bool tlsResumed = false;    // the TLS session was resumed, not fully negotiated

    // Value of the first header with this name (case-insensitive); "" when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

}  // namespace kuren::test
