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
};

// Decides the route once per job from the proxy settings (EnvUseProxy, PROXYNAME,
// PROXYPORTNO, NOPROXYDOMAIN as a case-sensitive suffix of host, port included).
CRoute ChooseRoute(const CUrlParts& urlParts, const CAppSettings& settings);

}  // namespace kuren
