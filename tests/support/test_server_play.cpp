// Plays a reply's steps on an accepted connection: sends, pauses, holds, resets, cut TLS records
// and the relay of a proxy tunnel.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "test_server_impl.h"

namespace kuren::test {

// wait_for with a predicate returns the predicate's value, so false means the time ran out without
// a stop. A negative wait ends only by stopping and so returns true.
bool TestServer::Impl::WaitStopping(int milliseconds) {
    std::unique_lock lock(mutex);
    if (milliseconds < 0) {
        changed.wait(lock, [this] { return stopping; });
        return true;
    }
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return stopping; });
}

// send and SSL_write may take only part of the data, so this loops: for example, 10000 bytes taken
// as 6000 and then 4000. A zero or failed send gives false.
bool TestServer::Impl::SendBytes(Peer& peer, const char* data, size_t count) {
    while (count > 0) {
        ssize_t n = peer.Send(data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            return false;
        }
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Plays the steps: Gone when the connection is already gone (reset sent or cut), Closing when
// it is to be closed in order, Open when every step has played.
TestServer::Impl::PlayEnd TestServer::Impl::Play(Peer& peer, const Reply& reply) {
    const int fd = peer.fd;
    std::vector<char> block;
    // Steps play in order; a step that ends the connection returns at once, and later steps never
    // play.
    for (const auto& step : reply.steps()) {
        switch (step->kind) {
            case Reply::Step::Kind::Send:
                if (!SendBytes(peer, step->bytes.data(), step->bytes.size()))
                    return PlayEnd::Closing;
                break;
            // The generator is called per block with absolute offsets: offset 100 and length 70000
            // give a block of 65536 bytes at 100 and a block of 4464 bytes at 65636.
            case Reply::Step::Kind::Generate: {
                block.resize(64 * 1024);
                int64_t pos = step->offset;
                int64_t end = step->offset + step->length;
                while (pos < end) {
                    size_t take = static_cast<size_t>(std::min<int64_t>(64 * 1024, end - pos));
                    step->generator(pos, block.data(), take);
                    if (!SendBytes(peer, block.data(), take))
                        return PlayEnd::Closing;
                    pos += static_cast<int64_t>(take);
                }
                break;
            }
            case Reply::Step::Kind::Pause:
                if (WaitStopping(step->milliseconds))
                    return PlayEnd::Closing;
                break;
            // Passes only once ReleaseHolds has set holdsReleased; a stop ends the reply instead.
            case Reply::Step::Kind::Hold: {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopping || holdsReleased; });
                if (stopping)
                    return PlayEnd::Closing;
                break;
            }
            // Linger on with a timeout of 0 makes the close in HandleConnection send a reset
            // instead of a FIN; returning Gone also skips the TLS close-notify.
            case Reply::Step::Kind::Reset: {
                linger hard{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                return PlayEnd::Gone;
            }
            // Keeps the connection open and silent until the server stops.
            case Reply::Step::Kind::Silence:
                WaitStopping(-1);
                return PlayEnd::Closing;
            // CutRecord returns false, so the result is Gone and no close-notify follows the half
            // record.
            case Reply::Step::Kind::CutRecord:
                return CutRecord(peer, step->bytes) ? PlayEnd::Closing : PlayEnd::Gone;
            case Reply::Step::Kind::Close:
                return PlayEnd::Closing;
            // The client socket is relayed bare; the relay runs until one side ends or the server
            // stops.
            case Reply::Step::Kind::Tunnel:
                Relay(fd, step->bytes, step->port);
                return PlayEnd::Closing;
        }
    }
    return PlayEnd::Open;
}

// Seals the bytes into a record in memory and puts only its first half on the wire.
bool TestServer::Impl::CutRecord(Peer& peer, const std::string& bytes) {
    std::string wire = bytes;
    if (peer.ssl != nullptr) {
        BIO* memory = BIO_new(BIO_s_mem());
        // SSL_set0_wbio points the session's writes at a memory BIO, so SSL_write seals the record
        // there and nothing reaches the socket.
        SSL_set0_wbio(peer.ssl, memory);
        SSL_write(peer.ssl, bytes.data(), static_cast<int>(bytes.size()));
        char* data = nullptr;
        long size = BIO_get_mem_data(memory, &data);
        wire.assign(data, static_cast<size_t>(size));
    }
    // Sent around the session, and only half of it: a 101-byte record puts its first 50 bytes on
    // the wire. A plain peer gets half of the bytes as given.
    Peer bare{peer.fd, nullptr};
    SendBytes(bare, wire.data(), wire.size() / 2);
    return false;
}

// Connects to host:port and copies bytes both ways until one side ends.
void TestServer::Impl::Relay(int client, const std::string& host, int port) {
    // Tries the host as IPv6, otherwise as IPv4; size starts at the IPv4 length.
    sockaddr_storage address{};
    socklen_t size = sizeof(sockaddr_in);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        size = sizeof *v6;
    } else {
        inet_pton(AF_INET, host.c_str(), &v4->sin_addr);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
    }
    int origin = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(origin, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        close(origin);
        return;
    }
    char buffer[16384];
    for (;;) {
        pollfd fds[3] = {{client, POLLIN, 0}, {origin, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[2].revents != 0) {
            break;
        }
        // When both sides are readable the client goes first, with one recv per round. A hang-up
        // reads as 0 and ends the relay, and only the origin socket is closed here.
        int from = fds[0].revents != 0 ? client : origin;
        int to = from == client ? origin : client;
        ssize_t n = recv(from, buffer, sizeof buffer, 0);
        Peer target{to, nullptr};
        if (n <= 0 || !SendBytes(target, buffer, static_cast<size_t>(n))) {
            break;
        }
    }
    close(origin);
}

}  // namespace kuren::test
