// The loopback test server's wire: listening on 127.0.0.1, accepting connections (with the TLS
// handshake when the server speaks TLS), reading request heads, and the ports that do not
// answer. Playing the answers is in test_server_play.cpp.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "test_server_impl.h"

namespace kuren::test {

using server_detail::ListenAt;
using server_detail::ListenLoopback;
using server_detail::ParseRequest;

// Tries the text as IPv4, then as IPv6; `size` records which sockaddr length bind and getsockname
// use. On success `port` holds the port actually bound, so a 0 comes back as the port the kernel
// picked. A failed parse, socket, bind, listen or getsockname throws.
int server_detail::ListenAt(const char* text, int backlog, int& port) {
    sockaddr_storage address{};
    socklen_t size = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        size = sizeof *v4;
    } else if (inet_pton(AF_INET6, text, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        size = sizeof *v6;
    } else {
        throw std::runtime_error("test server: not an address");
    }
    int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("test server: socket failed");
    }
    int one = 1;
    // Keeps a "::1" listener to IPv6 alone instead of also taking IPv4 connections on that port.
    if (address.ss_family == AF_INET6) {
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        throw std::runtime_error("test server: bind/listen failed");
    }
    port = ntohs(address.ss_family == AF_INET6 ? v6->sin6_port : v4->sin_port);
    return fd;
}

int server_detail::ListenLoopback(int backlog, int& port) {
    port = 0;
    return ListenAt("127.0.0.1", backlog, port);
}

// The listener is bound and port_ holds its real port before the accept thread starts, so a test
// may connect as soon as construction returns. The thread's bare Impl pointer stays valid because
// the destructor joins the thread first.
TestServer::TestServer(LoopbackAddress address, int port)
    : impl_(std::make_unique<Impl>()), address_(address) {
    port_ = port;
    impl_->listener = ListenAt(address == LoopbackAddress::Ipv6 ? "::1" : "127.0.0.1", 64, port_);
    impl_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Answers 404 to requests that no queued reply or route takes.
    impl_->fallback = [](const ReceivedRequest&) { return Reply::Status(404); };
    impl_->acceptThread = std::thread([impl = impl_.get()] { impl->AcceptLoop(); });
}

TestServer::TestServer(TestCertificate certificate, LoopbackAddress address) : TestServer(address) {
    // A client that goes away while the session writes must not end the test program.
    signal(SIGPIPE, SIG_IGN);
    impl_->tlsContext = NewTestServerContext(certificate);
    tls_ = true;
}

// Order matters: mark stopping and shut down live sockets under the lock, wake every poll and
// wait, then join the accept thread so no connection thread can be added, then join those threads.
// Descriptors and the TLS context are freed only after that.
TestServer::~TestServer() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        // Unblocks sends to a client that stopped reading.
        for (int fd : impl_->liveSockets) {
            shutdown(fd, SHUT_RDWR);
        }
    }
    // Nothing reads the eventfd back, so it stays readable and every later poll on wakeFd returns
    // at once.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(impl_->wakeFd, &one, sizeof one);
    impl_->changed.notify_all();
    impl_->acceptThread.join();
    {
        std::lock_guard lock(impl_->mutex);
        // Joined outside the lock, since each ending connection thread takes the mutex to remove
        // its socket.
        threads.swap(impl_->threads);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    close(impl_->listener);
    close(impl_->wakeFd);
    SSL_CTX_free(impl_->tlsContext);
}

// Each accepted socket gets the next connections value as its index, counting from 0 in accept
// order, and its own thread. A readable eventfd ends the loop.
void TestServer::Impl::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        int one = 1;
        // Lets each small Send step leave without waiting for earlier data to be acknowledged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(mutex);
        // Checked under the same lock the destructor sets stopping with, so a socket accepted
        // after the live sockets were shut down is closed unserved.
        if (stopping) {
            close(fd);
            return;
        }
        size_t index = connections++;
        liveSockets.push_back(fd);
        threads.emplace_back([this, fd, index] { HandleConnection(fd, index); });
        changed.notify_all();
    }
}

// Stops at the first CRLF CRLF, or if there is none the first LF LF, and cuts raw right after it,
// dropping any body or pipelined request read past the head. Returns false on stop, on a read
// error, or when the peer closes before a full head.
bool TestServer::Impl::ReadRequestHead(Peer& peer, std::string& raw) {
    char buffer[4096];
    for (;;) {
        size_t end = raw.find("\r\n\r\n");
        if (end != std::string::npos) {
            raw.resize(end + 4);
            return true;
        }
        end = raw.find("\n\n");
        if (end != std::string::npos) {
            raw.resize(end + 2);
            return true;
        }
        pollfd fds[2] = {{peer.fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // Decrypted bytes already held by the TLS session are invisible to poll, so poll is
        // skipped in that case and fds[1].revents stays 0.
        if (!peer.HasBuffered() && poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[1].revents != 0) {
            return false;
        }
        ssize_t n = peer.Receive(buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            return false;
        }
        raw.append(buffer, static_cast<size_t>(n));
    }
}

// Queued replies come first, whichever connection asks; then a route for the full target, then one
// for the path, then the fallback. The handler runs outside the mutex, since Serve's handlers lock
// it themselves.
bool TestServer::Impl::ServeOneRequest(Peer& peer, size_t index, PlayEnd& end) {
    std::string raw;
    if (!ReadRequestHead(peer, raw)) {
        return false;
    }
    ReceivedRequest request = ParseRequest(std::move(raw));
    request.connection = index;
    if (peer.ssl != nullptr) {
        const char* name = SSL_get_servername(peer.ssl, TLSEXT_NAMETYPE_host_name);
        request.tlsServerName = name != nullptr ? name : "";
        request.tlsResumed = SSL_session_reused(peer.ssl) == 1;
    }
    Reply reply;
    Handler handler;
    {
        std::lock_guard lock(mutex);
        if (queueNext < queue.size()) {
            reply = queue[queueNext++];
        } else {
            auto route = routes.find(request.target);
            if (route == routes.end())
                route = routes.find(request.path);
            handler = route != routes.end() ? route->second : fallback;
        }
        requests.push_back(request);
    }
    changed.notify_all();
    if (handler) {
        reply = handler(request);
    }
    end = Play(peer, reply);
    // KeepConnectionsOpen may set keepOpen from the test thread at any time.
    std::lock_guard lock(mutex);
    return end == PlayEnd::Open && keepOpen && !stopping;
}

// An OnAccept reply at the head of the queue plays as soon as the connection exists, before any
// TLS handshake or request read; otherwise requests are served until ServeOneRequest says to end.
void TestServer::Impl::HandleConnection(int fd, size_t index) {
    Reply reply;
    bool onAccept = false;
    Peer peer{fd, nullptr};
    {
        std::lock_guard lock(mutex);
        if (queueNext < queue.size() && queue[queueNext].onAccept()) {
            reply = queue[queueNext++];
            onAccept = true;
        }
    }
    PlayEnd end = PlayEnd::Gone;  // stays so when no request came: nothing to end in order
    bool handshakeFailed = false;
    if (!onAccept && tlsContext != nullptr) {
        peer.ssl = SSL_new(tlsContext);
        SSL_set_fd(peer.ssl, fd);
        if (SSL_accept(peer.ssl) != 1) {
            SSL_free(peer.ssl);
            peer.ssl = nullptr;
            handshakeFailed = true;  // nothing to answer
        }
    }
    if (onAccept) {
        end = Play(peer, reply);
    } else if (!handshakeFailed) {
        while (ServeOneRequest(peer, index, end)) {
        }
    }
    // An orderly end of a TLS script says so with close-notify.
    if (end != PlayEnd::Gone && peer.ssl != nullptr) {
        SSL_shutdown(peer.ssl);
    }
    // SSL_free ignores null, so plain connections and failed handshakes pass here too.
    SSL_free(peer.ssl);
    {
        std::lock_guard lock(mutex);
        // Removed under the lock before closing, so the destructor never shuts down a descriptor
        // number that has already been reused.
        liveSockets.erase(std::find(liveSockets.begin(), liveSockets.end(), fd));
        close(fd);
        ++finished;
    }
    changed.notify_all();
}

void TestServer::KeepConnectionsOpen() {
    std::lock_guard lock(impl_->mutex);
    impl_->keepOpen = true;
}

// Brackets the IPv6 literal so the port's colon stands apart, e.g. "[::1]:8080".
std::string TestServer::hostPort() const {
    return (address_ == LoopbackAddress::Ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port_);
}

std::string TestServer::Url(std::string_view path) const {
    return (tls_ ? "https://" : "http://") + hostPort() + std::string(path);
}

// ---------------------------------------------------------------------------------------------
// Ports that do not answer

int ClosedPort() {
    // Connections to the returned port are refused as long as nothing else binds it.
    int port = 0;
    int fd = ListenLoopback(1, port);
    close(fd);
    return port;
}

UnansweredPort::UnansweredPort(const char* address, int port) {
    port_ = port;
    listener_ = ListenAt(address, 0, port_);
    // With a backlog of 0 the accept queue holds one connection; once it is full (and no one
    // accepts) the kernel drops further SYNs, so those connects stay pending.
    sockaddr_storage target{};
    socklen_t size = sizeof target;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&target), &size);
    // Nonblocking, so connect returns with the handshake under way.
    int fd = socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&target), size);
    fillers_.push_back(fd);
    // The filler's handshake must be done before anyone else knocks.
    pollfd p{fd, POLLOUT, 0};
    // POLLOUT is reported once the connect completes; the wait is bounded at 5 s.
    poll(&p, 1, 5000);
}

UnansweredPort::~UnansweredPort() {
    for (int fd : fillers_) {
        close(fd);
    }
    close(listener_);
}

}  // namespace kuren::test
