#include "engine/route.h"

namespace kuren {

namespace {

constexpr int kDefaultPort = 80;
constexpr int kMaximumPort = 65535;

// The port after a host's ":": digits only, 1 to 65535; 0 (unusable) for anything else. An
// empty port is the default one.
int PortNumber(std::string_view text) {
    if (text.empty()) {
        return kDefaultPort;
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
    if (settings.Has(EnvUseProxy) && !ExemptFromProxy(urlParts.host, settings.noProxyDomain)) {
        route.connectHost = settings.proxyName;
        route.connectPort = settings.proxyPort;
        route.requestTarget = urlParts.url;
        if (HostWithoutUserInfo(urlParts.host).size() != urlParts.host.size()) {
            // The proxy learns the host from the target: without the user-info part, which a
            // careless proxy might take for the host.
            route.requestTarget =
                "http://" + std::string(HostWithoutUserInfo(urlParts.host)) + urlParts.path;
        }
        return route;
    }
    const std::string_view host = HostWithoutUserInfo(urlParts.host);
    const size_t colon = host.find(':');
    route.connectHost = std::string(host.substr(0, colon));
    route.connectPort =
        colon == std::string_view::npos ? kDefaultPort : PortNumber(host.substr(colon + 1));
    route.requestTarget = urlParts.path;
    return route;
}

std::string_view HostWithoutUserInfo(std::string_view host) {
    const size_t at = host.rfind('@');
    return at == std::string_view::npos ? host : host.substr(at + 1);
}

}  // namespace kuren
