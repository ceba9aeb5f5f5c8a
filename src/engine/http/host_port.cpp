/*
 * Takes "host:port" text apart into views of the input, keeping an IPv6 literal's brackets in the
 * host. WithoutBrackets and IsIpLiteral then work on that host, the latter testing it with
 * inet_pton.
 */
#include "engine/http/host_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

namespace kuren {

HostPort SplitHostPort(std::string_view text) {
    HostPort parts;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        // An unclosed "[" falls through to the plain split: "[::1" gives host "[" and port "::1".
        if (close != std::string_view::npos) {
            parts.host = text.substr(0, close + 1);
            std::string_view rest = text.substr(close + 1);
            if (!rest.empty()) {
                parts.hasPort = true;
                // "[::1]x" is read as hasPort with port "x", but not wellFormed.
                parts.wellFormed = rest.front() == ':';
                parts.port = parts.wellFormed ? rest.substr(1) : rest;
            }
            return parts;
        }
    }
    // The first colon splits, so "a:b:c" gives host "a" and port "b:c".
    const size_t colon = text.find(':');
    parts.host = text.substr(0, colon);
    if (colon != std::string_view::npos) {
        parts.hasPort = true;
        parts.port = text.substr(colon + 1);
    }
    return parts;
}

std::string_view WithoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

bool IsIpLiteral(std::string_view host) {
    const std::string bare(WithoutBrackets(host));
    in_addr v4{};
    in6_addr v6{};
    // Brackets hold only IPv6.
    return (bare.size() == host.size() && inet_pton(AF_INET, bare.c_str(), &v4) == 1) ||
           inet_pton(AF_INET6, bare.c_str(), &v6) == 1;
}

}  // namespace kuren
