#include "engine/http/proxy_tunnel.h"

#include "engine/http/connection.h"
#include "engine/http/http_request.h"
#include "engine/http/http_response.h"
#include "engine/http/tls_stream.h"
#include "engine/transfer_error.h"
#include "engine/transfer_text.h"

namespace kuren {

std::string BuildConnectRequest(const std::string& target, const CAppSettings& settings) {
    // The target comes from a URL; escaping keeps a stray blank or control out of the line.
    const std::string authority = EncodeRequestTarget(target);
    std::string out = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    out += "User-Agent: ";
    out += UserAgentText(settings.userAgentId);
    out += "\r\n\r\n";
    return out;
}

void OpenTunnel(CConnection& connection, const std::string& target, const CAppSettings& settings,
                HttpResponseInfo& response) {
    HttpResponseInfo answer;
    CResponseHeadReader reader(answer);
    connection.StartReceiveWait(settings.timeoutSeconds);
    if (!connection.SendAll(BuildConnectRequest(target, settings))) {
        throw TransferError(TransferOutcome::PeerDropped);
    }
    for (;;) {
        const int received = connection.WaitAndReceive();
        if (received <= 0) {
            throw TransferError(TransferOutcome::PeerDropped);
        }
        if (reader.Feed(connection.receiveBuffer(), static_cast<size_t>(received))) {
            break;
        }
    }
    if (answer.statusCode.empty() || answer.statusCode[0] != '2') {
        response.statusCode = answer.statusCode;
        throw TransferError(TransferOutcome::HttpError);
    }
    // The origin speaks only after our hello: anything more from the proxy is not TLS.
    if (reader.leftoverCount() > 0) {
        throw TransferError(TransferOutcome::TlsError);
    }
}

}  // namespace kuren
