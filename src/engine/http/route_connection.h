#pragma once

#include "engine/http/route.h"
#include "settings/app_settings.h"

namespace kuren {

class CConnection;
struct HttpResponseInfo;

// Opens `connection` along `route` for the next request: the kept connection when it leads to
// the same place and keepAlive allows, else a new one, through the proxy's tunnel and into TLS
// as the route asks (TLS sessions are offered again where keepAlive allows). A proxy's refusal
// of the tunnel is copied into `tunnelResponse`. Throws TransferError as Connect, OpenTunnel
// and StartTls do.
void OpenRoute(CConnection& connection, const CRoute& route, const CAppSettings& settings,
               HttpResponseInfo& tunnelResponse);

}  // namespace kuren
