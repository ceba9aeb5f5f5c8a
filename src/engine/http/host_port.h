#pragma once

#include <string_view>

namespace kuren {

// "host", "host:port", "[v6]" or "[v6]:port" taken apart. An IPv6 literal keeps its brackets
// in host; its port follows "]:". Every split of a host and its port goes through here.
struct HostPort {
    std::string_view host;
    std::string_view port;   // the text after the separating ":" (empty when there is none)
    bool hasPort = false;    // something follows the host
    bool wellFormed = true;  // false: "]" followed by anything but ":" (no port can be read)
};

HostPort SplitHostPort(std::string_view text);

// An IPv6 literal without its brackets; any other host as it is.
std::string_view WithoutBrackets(std::string_view host);

// A dotted IPv4 address or an IPv6 literal (with or without brackets): no name to look up,
// sent as no SNI and checked against a certificate's IP entries.
bool IsIpLiteral(std::string_view host);

}  // namespace kuren
