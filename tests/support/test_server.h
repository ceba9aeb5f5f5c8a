#pragma once

// A scripted HTTP server on 127.0.0.1 for engine tests (include as "support/test_server.h").
//
//   kuren::test::TestServer server;                       // listens on a port the system picks
//   server.Enqueue(Reply::Status(200, "hello"));          // answer to the next request
//   server.Route("/a.bin", Reply::Status(404, ""));      // answer to every request for a path
//   server.Serve("/big.bin", Resource::Generated(5LL << 30, "\"e1\""));  // HEAD, Range, If-Range
//   ... run the code under test against server.Url("/a.bin") ...
//   ASSERT_TRUE(server.WaitForRequests(1));
//   EXPECT_EQ(server.Request(0).raw, "GET /a.bin HTTP/1.0\r\n...");
//
// Each accepted connection runs on its own thread: the server reads one request head (up to
// the empty line), records its exact bytes, picks a reply (the queue first, in order; then the
// route of the request's path; else 404) and plays the reply's steps, then closes. The
// destructor wakes every pause, hold and silence, unblocks pending sends and joins all
// threads. Accessors are thread-safe; waits use a condition variable with a time-out.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_tls.h"

namespace kuren::test {

// Fills out[0..count) with the bytes of a resource at offset.
using ByteGenerator = std::function<void(int64_t offset, char* out, size_t count)>;

// A repeatable byte pattern for generated bodies (depends only on the offset).
char PatternByte(int64_t offset);
void PatternBytes(int64_t offset, char* out, size_t count);
std::string PatternText(int64_t offset, size_t count);

// One request as the server received it.
struct ReceivedRequest {
    std::string raw;      // exact bytes, up to and including the empty line
    std::string method;   // "GET", "HEAD", ...
    std::string target;   // as sent: "/a?b" or, through a proxy, "http://host:port/a?b"
    std::string path;     // target, or the path part of an absolute-form target
    std::string version;  // "HTTP/1.0", "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // in order, values trimmed
    size_t connection = 0;      // accept order of its connection, from 0
    std::string tlsServerName;  // the name the client sent as SNI ("" without TLS or SNI)

    // Value of the first header with this name (case-insensitive); "" when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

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
    // Plays the script as soon as the connection is accepted, without reading a request
    // (no request is recorded). Only for replies taken from the queue. On a TLS server the
    // script is played on the bare socket, before any handshake.
    Reply& OnAccept();
    // Sends bytes as one TLS record but only its first half reaches the wire; then the socket
    // is closed without close-notify. (Without TLS: half of the bytes, then close.)
    Reply& CutRecord(std::string bytes);
    // The answer of a proxy to CONNECT: "200 Connection established", then bytes are relayed
    // to and from 127.0.0.1:port until either side closes.
    static Reply Tunnel(int port);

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

class TestServer {
  public:
    TestServer();  // listens on 127.0.0.1, port chosen by the system
    // The same speaking TLS with the certificate (see test_tls.h) on every connection.
    explicit TestServer(TestCertificate certificate);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    std::string hostPort() const;                  // "127.0.0.1:PORT"
    std::string Url(std::string_view path) const;  // "http(s)://127.0.0.1:PORT" + path

    // The answer to the next request (or connection, with OnAccept), in the order queued.
    void Enqueue(Reply reply);
    // Answers for a path (exact, query included) once the queue is empty.
    void Route(std::string path, Reply reply);
    void Route(std::string path, Handler handler);
    void Serve(std::string path, Resource resource);
    // Answer for anything else (default: 404 with an empty body).
    void SetFallback(Handler handler);

    std::vector<ReceivedRequest> Requests() const;
    ReceivedRequest Request(size_t index) const;  // empty record when out of range
    size_t RequestCount() const;
    size_t ConnectionCount() const;          // connections accepted so far
    size_t FinishedConnectionCount() const;  // connections whose script has ended (closed)

    // Block until at least n requests were recorded / connections accepted / connections
    // finished; false on time-out.
    bool WaitForRequests(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool WaitForConnections(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool WaitForFinishedConnections(size_t n,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Lets every Hold() step go on (current and later ones).
    void ReleaseHolds();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool tls_ = false;
};

// A port on 127.0.0.1 where nothing listens (connecting is refused).
int ClosedPort();

// A listener whose accept queue is kept full, so a further connect is never answered (its
// SYN is dropped): for connect time-outs and cancels while connecting.
class UnansweredPort {
  public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    int port() const { return port_; }

  private:
    int listener_ = -1;
    std::vector<int> fillers_;
    int port_ = 0;
};

}  // namespace kuren::test
