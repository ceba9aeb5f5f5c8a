#include "engine/route.h"

#include <climits>

namespace kuren {

namespace {

// Leading decimal digits as a number, 0 when there are none (saturates instead of wrapping,
// so a huge port stays out of range rather than naming some other port).
int LeadingNumber(std::string_view text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
        if (value > INT_MAX) {
            return INT_MAX;
        }
    }
    return static_cast<int>(value);
}

bool ExemptFromProxy(const std::string& host, const std::string& noProxyDomain) {
    if (noProxyDomain.empty()) {
        return false;
    }
    if (host.size() < noProxyDomain.size()) {
        return true;
    }
    return host.compare(host.size() - noProxyDomain.size(), noProxyDomain.size(), noProxyDomain) ==
           0;
}

}  // namespace

CRoute ChooseRoute(const CUrlParts& urlParts, const CAppSettings& settings) {
    CRoute route;
    const int defaultPort = DefaultPort(urlParts.scheme);
    size_t colon = urlParts.host.find(':');
    std::string host = urlParts.host.substr(0, colon);
    int port = defaultPort;
    if (colon != std::string::npos) {
        port = LeadingNumber(std::string_view(urlParts.host).substr(colon + 1));
        if (port == 0) {
            port = defaultPort;
        }
    }
    route.requestTarget = urlParts.path;
    if (urlParts.scheme == UrlScheme::Https) {
        route.tls = true;
        route.serverName = host;
    }
    if (settings.Has(EnvUseProxy) && !ExemptFromProxy(urlParts.host, settings.noProxyDomain)) {
        route.connectHost = settings.proxyName;
        route.connectPort = settings.proxyPort;
        if (route.tls) {
            route.tunnelTarget = host + ":" + std::to_string(port);
        } else {
            route.requestTarget = urlParts.url;
        }
        return route;
    }
    route.connectHost = std::move(host);
    route.connectPort = port;
    return route;
}

}  // namespace kuren
