#pragma once

// The answers the loopback test server can give (see test_server.h): scripted replies, and
// resources with honest HEAD, Range and If-Range handling.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_server_request.h"

namespace kuren::test {

// Fills out[0..count) with the bytes of a resource at offset.
using ByteGenerator = std::function<void(int64_t offset, char* out, size_t count)>;

// A repeatable byte pattern for generated bodies (depends only on the offset).
char PatternByte(int64_t offset);
void PatternBytes(int64_t offset, char* out, size_t count);
std::string PatternText(int64_t offset, size_t count);

// The script of one answer: steps played in order, then the connection is closed (FIN),
// unless a step ended it otherwise.
class Reply {
  public:
    Reply() = default;

    // A complete answer: "HTTP/1.1 <code> <reason>\r\n", the extra header lines (each ending
    // in "\r\n"), Content-Length of body (unless extraHeaders has one or
    // withContentLength is false), the empty line and the body.
    static Reply Status(int code, std::string body = "", std::string extraHeaders = "",
                        bool withContentLength = true);
    // Exactly these bytes, then close.
    static Reply Raw(std::string bytes);
    // A head with Content-Length `length`, then a generated body from offset 0.
    static Reply Generated(int64_t length, ByteGenerator generator = PatternBytes,
                           std::string extraHeaders = "");

    Reply& Send(std::string bytes);
    // bytes in pieces of pieceSize with a pause between them (TCP_NODELAY is on).
    Reply& SendInPieces(std::string bytes, size_t pieceSize, int pauseMilliseconds);
    // length bytes from generator starting at offset, streamed in 64 KiB blocks.
    Reply& SendGenerated(int64_t offset, int64_t length, ByteGenerator generator = PatternBytes);
    Reply& Pause(int milliseconds);
    // Waits until the test calls TestServer::ReleaseHolds() (or the server ends).
    Reply& Hold();
    // Resets the connection (SO_LINGER 0, so the peer gets RST) and ends the script.
    Reply& Reset();
    // Never answers again: keeps the connection open until the server is destroyed.
    Reply& Silence();
    // Ends the connection in order here, also on a server that keeps connections open.
    Reply& Close();
    // Plays the script as soon as the connection is accepted, without reading a request
    // (no request is recorded). Only for replies taken from the queue. On a TLS server the
    // script is played on the bare socket, before any handshake.
    Reply& OnAccept();
    // Sends bytes as one TLS record but only its first half reaches the wire; then the socket
    // is closed without close-notify. (Without TLS: half of the bytes, then close.)
    Reply& CutRecord(std::string bytes);
    // The answer of a proxy to CONNECT: "200 Connection established", then bytes are relayed
    // to and from address:port (a loopback literal) until either side closes.
    static Reply Tunnel(int port, std::string address = "127.0.0.1");

    // A reply that is a complete head ending with "\r\n\r\n" but whose head is then cut in
    // two: the first `split` bytes, a pause, the rest. (Convenience over SendInPieces.)
    static Reply SplitHead(std::string head, size_t split, int pauseMilliseconds,
                           std::string body = "");

    struct Step;
    const std::vector<std::shared_ptr<const Step>>& steps() const { return steps_; }
    bool onAccept() const { return onAccept_; }

  private:
    std::vector<std::shared_ptr<const Step>> steps_;
    bool onAccept_ = false;
};

// A resource with honest HEAD, Range and If-Range handling, served by Serve():
// GET -> 200 with the whole body; HEAD -> the same head without body; "Range: bytes=a-b" or
// "bytes=a-" -> 206 with Content-Range (or 200 with the whole body when If-Range differs from
// the ETag, or ranges are not honoured); a start past the end -> 416.
struct Resource {
    int64_t length = 0;
    ByteGenerator generator = PatternBytes;
    std::string etag;             // "" sends no ETag line
    std::string contentType;      // "" sends no Content-Type line
    bool honourRanges = true;     // false: always 200 with the whole body
    int64_t rangeStartShift = 0;  // a dishonest 206: Content-Range and bytes start here off
    int64_t cutAfter = -1;        // >= 0: close after this many body bytes (Content-Length stays)
    bool resetAfterCut = false;   // with cutAfter: reset instead of an orderly close
    bool chunked = false;         // send the body with Transfer-Encoding: chunked
    std::string extraHeaders;     // more header lines, each ending in "\r\n"

    static Resource FromText(std::string body, std::string etag = "");
    static Resource Generated(int64_t length, std::string etag = "");
};

using Handler = std::function<Reply(const ReceivedRequest&)>;

}  // namespace kuren::test
