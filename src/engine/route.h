#pragma once

#include <string>

#include "settings/app_settings.h"
#include "urllist/url_parts.h"

namespace kuren {

// Where a job's request goes: the proxy or the URL's own host.
struct CRoute {
    std::string connectHost;    // proxy name, or the host part of CUrlParts::host
    int connectPort = 80;       // proxy port, or the URL's port (80 when none or 0)
    std::string requestTarget;  // the whole url when proxied, else path (with query)
    // https only: the name the certificate must carry (the URL's host without its port), and
    // "host:port" of the CONNECT tunnel when the route goes through the proxy.
    bool tls = false;
    std::string serverName;
    std::string tunnelTarget;
};

// Decides the route once per job from the proxy settings (EnvUseProxy, PROXYNAME,
// PROXYPORTNO, NOPROXYDOMAIN as a case-sensitive suffix of host, port included). An https URL
// through the proxy is tunnelled: the request inside the tunnel carries only the path.
CRoute ChooseRoute(const CUrlParts& urlParts, const CAppSettings& settings);

}  // namespace kuren
