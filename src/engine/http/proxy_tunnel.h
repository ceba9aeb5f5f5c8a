#pragma once

#include <string>

#include "settings/app_settings.h"

namespace kuren {

class CConnection;
struct HttpResponseInfo;

// The request that asks an HTTP proxy for a tunnel to target ("host:port").
std::string BuildConnectRequest(const std::string& target, const CAppSettings& settings);

// Asks the proxy the connection is connected to for a tunnel to target and waits for its
// answer (silence bounded by settings.timeoutSeconds). Returns when the proxy answered 2xx;
// the connection then carries the origin's bytes. A refusal copies the proxy's status code
// into response and throws HttpError, so the URL ends like any other HTTP error; a proxy that
// closes or resets gives PeerDropped; socket failures throw their own outcomes.
void OpenTunnel(CConnection& connection, const std::string& target, const CAppSettings& settings,
                HttpResponseInfo& response);

}  // namespace kuren
