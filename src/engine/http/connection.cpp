/*
 * Manages one TCP socket and, after StartTls, a CTlsStream over it, from connecting to closing.
 * Connect resolves or parses the host and races the addresses through a poll set, keeping the
 * first one that connects. Send, receive and handshake waits all go through poll in
 * kSliceMilliseconds slices. Each slice checks cancelRequested_, and on bounded waits spends one
 * unit of the silence allowance set by StartReceiveWait. Failures go through Fail, which records
 * errno in lastSocketError_ before throwing. MarkIdle and TakeForReuse keep an open connection for
 * a later request to the same origin.
 */
#include "engine/http/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/http/tls_stream.h"
#include "engine/transfer_error.h"
#include "platform/clock.h"

namespace kuren {

namespace {

bool SetNonBlocking(int fd, bool on) {
    // Reads the flags and writes them back so that only O_NONBLOCK changes.
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) {
        return false;
    }
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

// Waits one slice for events on fd; returns poll's result (EINTR counts as nothing).
int WaitSlice(int fd, short events, short& revents) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, CConnection::kSliceMilliseconds);
    // An interrupted poll counts as a silent slice, so the caller spends allowance and checks
    // cancel as usual.
    if (n < 0 && errno == EINTR) {
        n = 0;
    }
    revents = p.revents;
    return n;
}

}  // namespace

// Only a reference to the cancel flag is kept, so the flag must outlive this object.
CConnection::CConnection(const std::atomic<bool>& cancelRequested, NameResolver resolver)
    : cancelRequested_(cancelRequested), resolver_(std::move(resolver)) {}

CConnection::~CConnection() {
    Close();
}

void CConnection::Fail(TransferOutcome outcome, int error) {
    lastSocketError_ = error;
    throw TransferError(outcome);
}

namespace {

// Sockets of the attempts still connecting; whatever is left when Connect ends is closed.
class PendingAttempts {
  public:
    PendingAttempts() = default;
    PendingAttempts(const PendingAttempts&) = delete;
    PendingAttempts& operator=(const PendingAttempts&) = delete;
    // Closing every socket still in the set covers both a win, whose socket was taken out first,
    // and a throw from Fail in the middle of Connect.
    ~PendingAttempts() {
        for (const pollfd& entry : entries_) {
            close(entry.fd);
        }
    }
    void Add(int fd) { entries_.push_back({fd, POLLOUT, 0}); }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    pollfd* data() { return entries_.data(); }
    pollfd& at(size_t index) { return entries_[index]; }
    // Takes the socket out of the set without closing it.
    int Take(size_t index) {
        const int fd = entries_[index].fd;
        // Erasing shifts the later entries down, so the caller must not advance its index after
        // Take.
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
        return fd;
    }

  private:
    std::vector<pollfd> entries_;
};

// RFC 8305: the first address's family leads, then the families take turns, each in the
// resolver's order.
std::vector<SocketAddress> Interleaved(const std::vector<SocketAddress>& addresses) {
    // Example: IPv4 a, IPv4 b, IPv6 c give a, c, b; the first address's family leads each pair.
    if (addresses.empty()) {
        return {};
    }
    const int firstFamily = addresses.front().family();
    std::vector<SocketAddress> first;
    std::vector<SocketAddress> other;
    for (const SocketAddress& address : addresses) {
        (address.family() == firstFamily ? first : other).push_back(address);
    }
    std::vector<SocketAddress> out;
    out.reserve(addresses.size());
    for (size_t i = 0; i < first.size() || i < other.size(); ++i) {
        if (i < first.size()) {
            out.push_back(first[i]);
        }
        if (i < other.size()) {
            out.push_back(other[i]);
        }
    }
    return out;
}

}  // namespace

void CConnection::Connect(const std::string& host, int port, int timeoutSeconds) {
    // Any earlier connection, and its TLS session, is ended before the per-connection flags are
    // reset.
    Close();
    reused_ = false;
    lastSocketError_ = 0;
    closedWithoutNotify_ = false;
    // Sets the silence allowance that later receives on this connection use.
    StartReceiveWait(timeoutSeconds);
    if (host.empty() || port < 1 || port > 65535) {
        Fail(TransferOutcome::ConnectError, 0);
    }
    // The look-up and the connection share one allowance.
    const int64_t deadline = SteadyMilliseconds() + int64_t{timeoutSeconds} * 1000;
    // A literal address is parsed into the one slot; only names go to the look-up thread, which
    // must finish within the shared deadline.
    std::vector<SocketAddress> addresses(1);
    if (!SocketAddress::FromLiteral(host, addresses.front())) {
        addresses = LookUp(host, deadline);
    }
    for (SocketAddress& address : addresses) {
        address.SetPort(port);
    }
    ConnectFirst(Interleaved(addresses), deadline);
}

void CConnection::ConnectFirst(const std::vector<SocketAddress>& addresses, int64_t deadline) {
    PendingAttempts pending;
    size_t next = 0;
    int64_t nextStart = 0;
    for (;;) {
        int64_t now = SteadyMilliseconds();
        // One new attempt per stagger while others are pending; at once when none is.
        while (next < addresses.size() && (pending.empty() || now >= nextStart)) {
            const SocketAddress& address = addresses[next++];
            int fd = socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) {
                if (errno == EAFNOSUPPORT) {
                    lastSocketError_ = errno;  // this machine has no such network: the next
                    // nextStart is not moved here, so the following address is tried in the same
                    // pass.
                    continue;
                }
                Fail(TransferOutcome::SocketError, errno);
            }
            // An immediate connect, EINPROGRESS or EINTR all count as pending; poll then reports
            // the result.
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) ==
                    0 ||
                errno == EINPROGRESS || errno == EINTR) {
                pending.Add(fd);
                nextStart = now + kAttemptStaggerMilliseconds;
            } else {
                // Refused or unreachable at once: the next address starts now.
                lastSocketError_ = errno;
                close(fd);
            }
        }
        // An empty set here means every address has been tried and has failed, so the last errno
        // goes out with ConnectError.
        if (pending.empty()) {
            Fail(TransferOutcome::ConnectError, lastSocketError_);
        }
        // Waits no longer than a slice, and never past the next attempt's start.
        int64_t wait = std::min<int64_t>(kSliceMilliseconds, deadline - now);
        if (next < addresses.size()) {
            wait = std::min(wait, nextStart - now);
        }
        const int ready =
            poll(pending.data(), pending.size(), static_cast<int>(std::max<int64_t>(wait, 0)));
        if (ready < 0 && errno != EINTR) {
            Fail(TransferOutcome::ConnectError, errno);
        }
        if (cancelRequested_.load()) {
            Fail(TransferOutcome::Cancelled, lastSocketError_);
        }
        // The index stays the same after Take because the erase moves the next entry into that
        // slot.
        for (size_t i = 0; ready > 0 && i < pending.size();) {
            const pollfd entry = pending.at(i);
            if (entry.revents == 0) {
                ++i;
                continue;
            }
            int error = 0;
            socklen_t size = sizeof error;
            // SO_ERROR gives the result of a non-blocking connect. A readable or erroring socket
            // with a nonzero value is a failed attempt.
            if (getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
                error = errno;
            }
            if (error == 0 && (entry.revents & POLLOUT) != 0) {
                // The first connection made wins; the others close with the set.
                socketHandle_ = pending.Take(i);
                // A request must not wait for the acknowledgement of what went before it (the
                // TLS handshake's last flight, the previous request on a kept connection).
                const int one = 1;
                setsockopt(socketHandle_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                // Back to blocking, so plain sends and receives block; WaitAndReceive only waits
                // with poll when a non-blocking peek found nothing.
                if (!SetNonBlocking(socketHandle_, false)) {
                    Fail(TransferOutcome::IoctlError, errno);
                }
                return;
            }
            lastSocketError_ = error;
            close(pending.Take(i));
            // A failed attempt lets the next address start without waiting out the stagger.
            nextStart = now;
        }
        // This is checked after the results are handled, so a connection made in the last slice
        // still wins over the time-out.
        if (SteadyMilliseconds() >= deadline && !pending.empty()) {
            Fail(TransferOutcome::Timeout, lastSocketError_);
        }
    }
}

std::vector<SocketAddress> CConnection::LookUp(const std::string& host, int64_t deadline) {
    // On a helper thread: a resolver that hangs must not keep a cancel from being seen.
    CNameLookup lookup(host, resolver_);
    for (;;) {
        const int64_t left = deadline - SteadyMilliseconds();
        // Each wait is the time left, clamped to between 0 and one slice, so cancel and deadline
        // are checked at least every 200 ms.
        if (lookup.Wait(
                std::chrono::milliseconds(std::clamp<int64_t>(left, 0, kSliceMilliseconds)))) {
            break;
        }
        if (cancelRequested_.load()) {
            Fail(TransferOutcome::Cancelled, 0);
        }
        if (SteadyMilliseconds() >= deadline) {
            Fail(TransferOutcome::Timeout, 0);
        }
    }
    if (!lookup.resolved()) {
        Fail(TransferOutcome::ConnectError, 0);
    }
    return lookup.addresses();
}

bool CConnection::SendAll(std::string_view text) {
    if (tls_) {
        return SendTls(text);
    }
    const char* position = text.data();
    size_t remaining = text.size();
    while (remaining > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a signal.
        ssize_t sent = send(socketHandle_, position, remaining, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            // A send that returns 0 leaves error 0, which is neither reset nor pipe and is thrown
            // as SendError.
            lastSocketError_ = sent < 0 ? errno : 0;
            // EPIPE is what a reset peer gives after the first failing send: the same drop.
            if (lastSocketError_ == ECONNRESET || lastSocketError_ == EPIPE) {
                return false;
            }
            throw TransferError(TransferOutcome::SendError);
        }
        position += sent;
        remaining -= static_cast<size_t>(sent);
    }
    return true;
}

void CConnection::StartReceiveWait(int timeoutSeconds) {
    // Example: 30 seconds give 30 × 5 = 150 slices of silence before Timeout.
    fullAllowance_ = timeoutSeconds * kSlicesPerSecond;
    slicesLeft_ = fullAllowance_;
}

int CConnection::WaitAndReceive() {
    if (socketHandle_ < 0) {
        Fail(TransferOutcome::ReceiveError, EBADF);
    }
    // While data keeps arriving, take it without a readiness wait first: on a fast link the
    // wait would double the system calls per chunk. The wait runs only when nothing is there.
    if (cancelRequested_.load()) {
        Fail(TransferOutcome::Cancelled, lastSocketError_);
    }
    if (tls_) {
        return ReceiveTls();
    }
    ssize_t ready0 = recv(socketHandle_, receiveBuffer_, kReceiveBufferSize, MSG_DONTWAIT);
    // Data, an orderly close (0) or a real error goes straight to TakeReceived. Only nothing-there
    // or an interrupt falls through to the sliced wait.
    if (ready0 >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        return TakeReceived(ready0);
    }
    for (;;) {
        WaitReady(POLLIN, TransferOutcome::ReceiveError);
        // The socket is blocking here, but poll has reported it readable; spurious wakes loop back
        // to the wait.
        ssize_t received = recv(socketHandle_, receiveBuffer_, kReceiveBufferSize, 0);
        if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        return TakeReceived(received);
    }
}

void CConnection::WaitReady(short events, TransferOutcome failure, bool bounded) {
    for (;;) {
        short revents = 0;
        int ready = WaitSlice(socketHandle_, events, revents);
        // errno is saved at once, because the cancel check and the failure path come before it is
        // used.
        int error = errno;
        if (cancelRequested_.load()) {
            Fail(TransferOutcome::Cancelled, lastSocketError_);
        }
        if (ready < 0) {
            Fail(failure, error);
        }
        if (ready > 0) {
            slicesLeft_ = fullAllowance_;
            return;
        }
        // Only silent slices spend allowance. Unbounded waits, as used by TLS sends, wait until
        // data, failure or cancel.
        if (bounded && --slicesLeft_ <= 0) {
            Fail(TransferOutcome::Timeout, lastSocketError_);
        }
    }
}

void CConnection::StartTls(const std::string& serverName, const std::string& caFile,
                           int timeoutSeconds, const std::string& sessionKey) {
    if (socketHandle_ < 0) {
        Fail(TransferOutcome::TlsError, EBADF);
    }
    // The session runs over a non-blocking socket so that every wait is a sliced one.
    if (!SetNonBlocking(socketHandle_, true)) {
        // The socket stays non-blocking after the handshake, so TLS reads and writes report
        // WantRead or WantWrite and wait through WaitReady.
        Fail(TransferOutcome::IoctlError, errno);
    }
    tls_ = CTlsStream::Begin(socketHandle_, serverName, caFile, sessionKey);
    if (!tls_) {
        Fail(TransferOutcome::TlsError, 0);
    }
    // The handshake gets a fresh allowance of its own, which later TLS receives share.
    StartReceiveWait(timeoutSeconds);
    for (;;) {
        if (cancelRequested_.load()) {
            Fail(TransferOutcome::Cancelled, lastSocketError_);
        }
        // Each step of the handshake waits for the direction the session asks for, bounded by the
        // allowance.
        switch (tls_->Handshake()) {
            case TlsStep::Done:
                return;
            case TlsStep::WantRead:
                WaitReady(POLLIN, TransferOutcome::TlsError);
                break;
            case TlsStep::WantWrite:
                WaitReady(POLLOUT, TransferOutcome::TlsError);
                break;
            case TlsStep::CertificateFailed:
                Fail(TransferOutcome::CertificateError, 0);
            default:
                Fail(TransferOutcome::TlsError, tls_->socketError());
        }
    }
}

bool CConnection::tlsResumed() const {
    return tls_ && tls_->Resumed();
}

std::string CConnection::CipherName() const {
    return tls_ ? tls_->CipherName() : std::string();
}

// Sending is not bounded by the time-out, as on a plain connection, but a cancel stops it.
bool CConnection::SendTls(std::string_view text) {
    size_t position = 0;
    while (position < text.size()) {
        size_t written = 0;
        switch (tls_->Write(text.data() + position, text.size() - position, &written)) {
            case TlsStep::Done:
                position += written;
                break;
            case TlsStep::WantRead:
                WaitReady(POLLIN, TransferOutcome::SendError, false);
                break;
            case TlsStep::WantWrite:
                WaitReady(POLLOUT, TransferOutcome::SendError, false);
                break;
            case TlsStep::Reset:
            case TlsStep::Closed:
            case TlsStep::ClosedWithoutNotify:
                // A dropped peer returns false, as a reset or pipe error does on a plain send, so
                // both paths look the same to the caller.
                lastSocketError_ = tls_->socketError();
                return false;
            case TlsStep::SocketFailed:
                Fail(TransferOutcome::SendError, tls_->socketError());
            default:
                Fail(TransferOutcome::TlsError, 0);
        }
    }
    return true;
}

int CConnection::ReceiveTls() {
    for (;;) {
        size_t got = 0;
        switch (tls_->Read(receiveBuffer_, kReceiveBufferSize, &got)) {
            case TlsStep::Done:
                return TakeReceived(static_cast<ssize_t>(got));
            case TlsStep::Closed:
                return TakeReceived(0);
            case TlsStep::ClosedWithoutNotify:
                closedWithoutNotify_ = true;
                return TakeReceived(0);
            case TlsStep::Reset:
                // A reset is reported without TakeReceived, because errno there would not hold the
                // session's error.
                lastReceived_ = -1;
                lastSocketError_ = tls_->socketError();
                return kReset;
            case TlsStep::WantRead:
                WaitReady(POLLIN, TransferOutcome::ReceiveError);
                break;
            case TlsStep::WantWrite:
                WaitReady(POLLOUT, TransferOutcome::ReceiveError);
                break;
            case TlsStep::SocketFailed:
                Fail(TransferOutcome::ReceiveError, tls_->socketError());
            default:
                Fail(TransferOutcome::TlsError, 0);
        }
    }
}

// Reads errno, so it must be called straight after the recv that gave the result.
int CConnection::TakeReceived(ssize_t received) {
    if (received >= 0) {
        slicesLeft_ = fullAllowance_;
        lastReceived_ = static_cast<int>(received);
        return static_cast<int>(received);
    }
    lastReceived_ = -1;
    lastSocketError_ = errno;
    if (errno == ECONNRESET) {
        return kReset;
    }
    throw TransferError(TransferOutcome::ReceiveError);
}

void CConnection::MarkIdle(int idleMilliseconds) {
    if (isOpen()) {
        // A closed connection stays not idle, because idleUntil_ keeps its -1.
        idleUntil_ = SteadyMilliseconds() + idleMilliseconds;
    }
}

bool CConnection::TakeForReuse(const std::string& origin) {
    if (!isIdle() || origin != origin_ || SteadyMilliseconds() > idleUntil_ ||
        (tls_ && tls_->HasPending())) {
        Close();
        return false;
    }
    // An idle connection has nothing to say: readable means closed, reset or garbage.
    pollfd p{socketHandle_, POLLIN, 0};
    // A zero-timeout poll. Any event, or a poll error, means the connection cannot carry a new
    // request cleanly.
    if (poll(&p, 1, 0) != 0) {
        Close();
        return false;
    }
    // -1 marks the connection busy again, so a second TakeForReuse fails until MarkIdle.
    idleUntil_ = -1;
    reused_ = true;
    lastSocketError_ = 0;
    closedWithoutNotify_ = false;
    return true;
}

void CConnection::Close() {
    idleUntil_ = -1;
    if (tls_) {
        // The session is shut down while its socket is still open; only then is the socket closed
        // and the handle cleared, which makes a repeat call do nothing.
        tls_->Shutdown();
        tls_.reset();
    }
    if (socketHandle_ < 0) {
        return;
    }
    shutdown(socketHandle_, SHUT_RDWR);
    close(socketHandle_);
    socketHandle_ = -1;
}

}  // namespace kuren
