#include "engine/http/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/http/tls_stream.h"
#include "engine/transfer_error.h"

namespace kuren {

namespace {

bool SetNonBlocking(int fd, bool on) {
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
    if (n < 0 && errno == EINTR) {
        n = 0;
    }
    revents = p.revents;
    return n;
}

}  // namespace

CConnection::CConnection(const std::atomic<bool>& cancelRequested, NameResolver resolver)
    : cancelRequested_(cancelRequested), resolver_(std::move(resolver)) {}

CConnection::~CConnection() {
    Close();
}

void CConnection::Fail(TransferOutcome outcome, int error) {
    lastSocketError_ = error;
    throw TransferError(outcome);
}

void CConnection::Connect(const std::string& host, int port, int timeoutSeconds) {
    Close();
    lastSocketError_ = 0;
    closedWithoutNotify_ = false;
    StartReceiveWait(timeoutSeconds);
    socketHandle_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketHandle_ < 0) {
        Fail(TransferOutcome::SocketError, errno);
    }
    // The look-up and the connection share one allowance.
    int slices = timeoutSeconds * kSlicesPerSecond;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (host.empty() || port < 1 || port > 65535) {
        Fail(TransferOutcome::ConnectError, 0);
    }
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        address.sin_addr = LookUp(host, slices);
    }
    if (!SetNonBlocking(socketHandle_, true)) {
        Fail(TransferOutcome::IoctlError, errno);
    }
    if (connect(socketHandle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        lastSocketError_ = errno;
        if (errno != EINPROGRESS && errno != EINTR) {
            Fail(TransferOutcome::ConnectError, errno);
        }
    }
    // A refused or failed attempt is not told apart from an unanswered one: the rest of the
    // allowance is waited out (still cancellable) and ends as a time-out.
    bool attemptFailed = false;
    for (;;) {
        short revents = 0;
        int ready = attemptFailed ? poll(nullptr, 0, kSliceMilliseconds)
                                  : WaitSlice(socketHandle_, POLLOUT, revents);
        if (ready < 0 && errno != EINTR) {
            Fail(TransferOutcome::ConnectError, errno);
        }
        if (cancelRequested_.load()) {
            Fail(TransferOutcome::Cancelled, lastSocketError_);
        }
        if (!attemptFailed && ready > 0) {
            int error = 0;
            socklen_t size = sizeof error;
            if (getsockopt(socketHandle_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
                error = errno;
            }
            if (error == 0 && (revents & POLLOUT) != 0) {
                if (!SetNonBlocking(socketHandle_, false)) {
                    Fail(TransferOutcome::IoctlError, errno);
                }
                return;
            }
            lastSocketError_ = error;
            attemptFailed = true;
            continue;  // the slice was not waited out; this one starts the wait
        }
        if (--slices <= 0) {
            Fail(TransferOutcome::Timeout, lastSocketError_);
        }
    }
}

in_addr CConnection::LookUp(const std::string& host, int& slices) {
    // On a helper thread: a resolver that hangs must not keep a cancel from being seen.
    CNameLookup lookup(host, resolver_);
    while (!lookup.Wait(std::chrono::milliseconds(kSliceMilliseconds))) {
        if (cancelRequested_.load()) {
            Fail(TransferOutcome::Cancelled, 0);
        }
        if (--slices <= 0) {
            Fail(TransferOutcome::Timeout, 0);
        }
    }
    if (!lookup.resolved()) {
        Fail(TransferOutcome::ConnectError, 0);
    }
    return lookup.address();
}

bool CConnection::SendAll(std::string_view text) {
    if (tls_) {
        return SendTls(text);
    }
    const char* position = text.data();
    size_t remaining = text.size();
    while (remaining > 0) {
        ssize_t sent = send(socketHandle_, position, remaining, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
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
    if (ready0 >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        return TakeReceived(ready0);
    }
    for (;;) {
        WaitReady(POLLIN, TransferOutcome::ReceiveError);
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
        if (bounded && --slicesLeft_ <= 0) {
            Fail(TransferOutcome::Timeout, lastSocketError_);
        }
    }
}

void CConnection::StartTls(const std::string& serverName, const std::string& caFile,
                           int timeoutSeconds) {
    if (socketHandle_ < 0) {
        Fail(TransferOutcome::TlsError, EBADF);
    }
    // The session runs over a non-blocking socket so that every wait is a sliced one.
    if (!SetNonBlocking(socketHandle_, true)) {
        Fail(TransferOutcome::IoctlError, errno);
    }
    tls_ = CTlsStream::Begin(socketHandle_, serverName, caFile);
    if (!tls_) {
        Fail(TransferOutcome::TlsError, 0);
    }
    StartReceiveWait(timeoutSeconds);
    for (;;) {
        if (cancelRequested_.load()) {
            Fail(TransferOutcome::Cancelled, lastSocketError_);
        }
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

void CConnection::Close() {
    if (tls_) {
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
