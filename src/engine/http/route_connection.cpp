#include "engine/http/route_connection.h"

#include <string>

#include "engine/http/connection.h"
#include "engine/http/proxy_tunnel.h"

namespace kuren {

namespace {

// What a kept connection leads to: the origin, or the proxy for http, or the proxy and the
// target of its tunnel; and for https the name, the trust and the session key as well.
std::string OriginKey(const CRoute& route, const CAppSettings& settings) {
    std::string key = route.tls ? "https\n" : "http\n";
    key += route.connectHost + "\n" + std::to_string(route.connectPort);
    if (route.tls) {
        key += "\n" + route.tunnelTarget + "\n" + route.serverName + "\n" + settings.caFile;
    }
    return key;
}

// A TLS session is offered only to the same name, port, trust file and tunnel.
std::string SessionKey(const CRoute& route, const CAppSettings& settings) {
    return route.serverName + "\n" + std::to_string(route.connectPort) + "\n" + settings.caFile +
           "\n" + route.tunnelTarget;
}

}  // namespace

void OpenRoute(CConnection& connection, const CRoute& route, const CAppSettings& settings,
               HttpResponseInfo& tunnelResponse) {
    const std::string origin = OriginKey(route, settings);
    if (settings.keepAlive && connection.TakeForReuse(origin)) {
        return;
    }
    connection.Connect(route.connectHost, route.connectPort, settings.timeoutSeconds);
    connection.SetOrigin(origin);
    if (!route.tls) {
        return;
    }
    if (!route.tunnelTarget.empty()) {
        OpenTunnel(connection, route.tunnelTarget, settings, tunnelResponse);
    }
    connection.StartTls(route.serverName, settings.caFile, settings.timeoutSeconds,
                        settings.keepAlive ? SessionKey(route, settings) : std::string());
}

}  // namespace kuren
