#pragma once

#include <string>
#include <string_view>

#include "settings/app_settings.h"
#include "urllist/url_parts.h"

namespace kuren {

// Where a job's request goes: the proxy or the URL's own host.
struct CRoute {
    std::string connectHost;    // proxy name, or the host part of CUrlParts::host
    int connectPort = 80;       // proxy port, or the URL's port (80 when none; 0: unusable)
    std::string requestTarget;  // the whole url when proxied, else path (with query)
    // https only: the name the certificate must carry (the URL's host without its port, an IPv6
    // address without its brackets), and "host:port" ("[v6]:port") of the CONNECT tunnel when
    // the route goes through the proxy.
    bool tls = false;
    std::string serverName;
    std::string tunnelTarget;
};

// Decides the route once per job from the proxy settings (EnvUseProxy, PROXYNAME,
// PROXYPORTNO, NOPROXYDOMAIN as a case-sensitive suffix of host, port included).
// Direct, the host is the text after the last "@" of CUrlParts::host (user-info never names
// a host; an IPv6 literal keeps its brackets) and the port the digits after its ":" ("]:" after
// an IPv6 literal; 80, or 443 for https, when there are none);
// a port that is 0, not a number or over 65535 gives connectPort 0, which no connection
// accepts. An https URL through the proxy is tunnelled: the request inside the tunnel carries
// only the path.
CRoute ChooseRoute(const CUrlParts& urlParts, const CAppSettings& settings);

// CUrlParts::host without its user-info part: the host and port a request names.
std::string_view HostWithoutUserInfo(std::string_view host);

}  // namespace kuren
