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
// route of the request's path; else 404) and plays the reply's steps, then closes (or, with
// KeepConnectionsOpen(), reads the next request). The
// destructor wakes every pause, hold and silence, unblocks pending sends and joins all
// threads. Accessors are thread-safe; waits use a condition variable with a time-out.
//
// This header brings in the whole server: what it records (test_server_request.h), the answers
// it can give (test_server_reply.h) and the server itself with its ports.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "test_server_reply.h"
#include "test_server_request.h"
#include "test_tls.h"

namespace kuren::test {

// Where a server listens: one loopback address only.
enum class LoopbackAddress { Ipv4, Ipv6 };

class TestServer {
  public:
    // Listens on 127.0.0.1 (or ::1 only), port chosen by the system unless given.
    explicit TestServer(LoopbackAddress address = LoopbackAddress::Ipv4, int port = 0);
    // The same speaking TLS with the certificate (see test_tls.h) on every connection.
    explicit TestServer(TestCertificate certificate,
                        LoopbackAddress address = LoopbackAddress::Ipv4);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    std::string hostPort() const;                  // "127.0.0.1:PORT" or "[::1]:PORT"
    std::string Url(std::string_view path) const;  // "http(s)://" + hostPort() + path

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
    // From now on a connection whose reply has played to its end (no Close, Reset, ...) reads
    // the next request instead of closing, until the client closes it.
    void KeepConnectionsOpen();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool tls_ = false;
    LoopbackAddress address_ = LoopbackAddress::Ipv4;
};

// A port on 127.0.0.1 where nothing listens (connecting is refused).
int ClosedPort();

// A listener whose accept queue is kept full, so a further connect is never answered (its
// SYN is dropped): for connect time-outs and cancels while connecting.
class UnansweredPort {
  public:
    // On 127.0.0.1 (or another loopback address such as "127.0.0.2", or "::1") at a port the
    // system picks, or at `port` when it is not 0.
    explicit UnansweredPort(const char* address = "127.0.0.1", int port = 0);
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
