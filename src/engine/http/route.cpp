#include "engine/http/route.h"

#include "engine/http/host_port.h"

namespace kuren {

namespace {

constexpr int kMaximumPort = 65535;

// The port after a host's ":": digits only, 1 to 65535; 0 (unusable) for anything else. An
// empty port is the scheme's default one.
int PortNumber(std::string_view text, int defaultPort) {
    if (text.empty()) {
        return defaultPort;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + (c - '0');
        if (value > kMaximumPort) {
            return 0;
        }
    }
    return value;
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
    const std::string_view host = HostWithoutUserInfo(urlParts.host);
    const HostPort split = SplitHostPort(host);
    const int defaultPort = DefaultPort(urlParts.scheme);
    std::string name(split.host);
    const int port = !split.wellFormed ? 0
                     : split.hasPort   ? PortNumber(split.port, defaultPort)
                                       : defaultPort;
    route.requestTarget = urlParts.path;
    if (urlParts.scheme == UrlScheme::Https) {
        route.tls = true;
        route.serverName = std::string(WithoutBrackets(name));
    }
    if (settings.Has(EnvUseProxy) && !ExemptFromProxy(urlParts.host, settings.noProxyDomain)) {
        route.connectHost = settings.proxyName;
        route.connectPort = settings.proxyPort;
        if (route.tls) {
            // The request inside the tunnel is the origin's own: only the path.
            route.tunnelTarget = name + ":" + std::to_string(port);
            return route;
        }
        route.requestTarget = urlParts.url;
        if (host.size() != urlParts.host.size()) {
            // The proxy learns the host from the target: without the user-info part, which a
            // careless proxy might take for the host.
            route.requestTarget = "http://" + std::string(host) + urlParts.path;
        }
        return route;
    }
    route.connectHost = std::move(name);
    route.connectPort = port;
    return route;
}

std::string_view HostWithoutUserInfo(std::string_view host) {
    const size_t at = host.rfind('@');
    return at == std::string_view::npos ? host : host.substr(at + 1);
}

}  // namespace kuren
