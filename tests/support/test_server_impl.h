#pragma once

// The parts of the loopback test server its source files share; tests include test_server.h.

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_server.h"

namespace kuren::test {

struct Reply::Step {
    enum class Kind { Send, Generate, Pause, Hold, Reset, Silence, CutRecord, Tunnel, Close };
    Kind kind = Kind::Send;
    std::string bytes;
    int64_t offset = 0;
    int64_t length = 0;
    ByteGenerator generator;
    int milliseconds = 0;
    int port = 0;
};

namespace server_detail {

bool EqualNoCase(std::string_view a, std::string_view b);
// Without the blanks (and a CR) around s.
std::string_view Trim(std::string_view s);
// The record of a request from the exact bytes of its head.
ReceivedRequest ParseRequest(std::string raw);
// The answer of a resource to one request (see Resource); without keepOpen it says
// "Connection: close".
Reply ServeResource(const Resource& resource, const ReceivedRequest& request, bool keepOpen);
// A socket listening on 127.0.0.1 at a port the system picks; throws when it cannot.
int ListenLoopback(int backlog, int& port);
// The same on a given loopback address ("127.0.0.2", "::1"), at `port` unless it is 0.
int ListenAt(const char* address, int backlog, int& port);

// One accepted connection: the bare socket, or a TLS session over it.
struct Peer {
    int fd = -1;
    SSL* ssl = nullptr;

    // Bytes the session has already read from the socket.
    bool HasBuffered() const { return ssl != nullptr && SSL_pending(ssl) > 0; }
    ssize_t Receive(char* buffer, size_t size) {
        if (ssl == nullptr) {
            return recv(fd, buffer, size, 0);
        }
        int n = SSL_read(ssl, buffer, static_cast<int>(size));
        return n > 0 ? n : -1;
    }
    ssize_t Send(const char* data, size_t size) {
        if (ssl == nullptr) {
            return send(fd, data, size, MSG_NOSIGNAL);
        }
        int n = SSL_write(ssl, data, static_cast<int>(size));
        return n > 0 ? n : -1;
    }
};

}  // namespace server_detail

struct TestServer::Impl {
    using Peer = server_detail::Peer;

    int listener = -1;
    SSL_CTX* tlsContext = nullptr;  // set: every connection speaks TLS
    int wakeFd = -1;                // eventfd: readable once the server is ending

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool holdsReleased = false;
    bool keepOpen = false;
    std::vector<Reply> queue;
    size_t queueNext = 0;
    std::map<std::string, Handler> routes;
    Handler fallback;
    std::vector<ReceivedRequest> requests;
    size_t connections = 0;
    size_t finished = 0;
    std::vector<int> liveSockets;
    std::vector<std::thread> threads;
    std::thread acceptThread;

    void AcceptLoop();
    void HandleConnection(int fd, size_t index);
    bool ReadRequestHead(Peer& peer, std::string& raw);
    bool SendBytes(Peer& peer, const char* data, size_t count);
    // How a played reply left the connection.
    enum class PlayEnd { Open, Closing, Gone };
    PlayEnd Play(Peer& peer, const Reply& reply);
    // Reads one request and plays its reply; false when the connection is to end.
    bool ServeOneRequest(Peer& peer, size_t index, PlayEnd& end);
    bool CutRecord(Peer& peer, const std::string& bytes);
    void Relay(int client, const std::string& host, int port);
    // Waits up to milliseconds (forever when < 0) or until stopping; true when stopping.
    bool WaitStopping(int milliseconds);
};

}  // namespace kuren::test
