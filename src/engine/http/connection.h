#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http/name_lookup.h"
#include "engine/transfer_outcome.h"

namespace kuren {

class CTlsStream;

// One TCP connection of a worker: connect with a bounded wait, for https turn it into a
// verified TLS session, send a request, receive in chunks into one fixed buffer, close. Only
// this class and the session it owns know about TLS: above it, http and https look the same. Every
// failure is thrown as a TransferError carrying its outcome. All waits are cut into 0.2
// s slices; the cancel flag (owned by the worker's connection object, set from other threads) is
// read once per slice. Driven by one thread at a time; not copyable.
class CConnection {
  public:
    // 128 KiB a receive: at 16 KiB the system calls per byte cost more CPU than the peers use.
    static constexpr size_t kReceiveBufferSize = 131072;
    static constexpr int kSliceMilliseconds = 200;
    static constexpr int kSlicesPerSecond = 1000 / kSliceMilliseconds;
    // WaitAndReceive result when the peer reset the connection.
    static constexpr int kReset = -1;
    // While an attempt has not connected, the next address starts this much later.
    static constexpr int kAttemptStaggerMilliseconds = 250;

    // resolver turns host names into addresses (on a helper thread); tests put in their own.
    explicit CConnection(const std::atomic<bool>& cancelRequested,
                         NameResolver resolver = ResolveAllAddresses);
    ~CConnection();
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    // Connects to host (a name, a dotted address or an IPv6 literal with or without brackets)
    // and port, waiting at most timeoutSeconds for the name look-up and the connection
    // together; a cancel is seen during either within a slice. Every address of a name is
    // tried, staggered and alternating the families ("Happy Eyeballs"): the first connection
    // made wins. ConnectError once every address has failed (refused, unreachable), Timeout
    // when the time ends with an attempt still pending. Returns when connected (socket
    // blocking).
    void Connect(const std::string& host, int port, int timeoutSeconds);

    // Turns the connected socket into a verified TLS session with serverName (sent as SNI and
    // checked against the certificate), trusting the system's store and caFile (may be
    // empty). The handshake waits like a receive: silence of timeoutSeconds ends it, a cancel
    // stops it within a slice. Throws CertificateError, TlsError, Timeout or Cancelled. Sending and
    // receiving then go through the session.
    // sessionKey (empty: none) names the cache entry whose TLS session this handshake offers
    // and where the session it gets is kept for the next connection.
    void StartTls(const std::string& serverName, const std::string& caFile, int timeoutSeconds,
                  const std::string& sessionKey = {});
    bool isTls() const { return tls_ != nullptr; }
    // The TLS session was resumed (no certificate exchange).
    bool tlsResumed() const;
    // The peer of a TLS session closed without close-notify: the data may have been cut.
    bool closedWithoutNotify() const { return closedWithoutNotify_; }
    // The negotiated cipher suite of a TLS session, "" otherwise.
    std::string CipherName() const;

    // Sends all of text. False when the peer dropped the connection meanwhile (reset or
    // closed for writing); throws SendError on other failures. Not bounded by the time-out.
    bool SendAll(std::string_view text);

    // Starts the silence allowance of a receive loop: timeoutSeconds × 5 slices.
    void StartReceiveWait(int timeoutSeconds);

    // One receive step: waits for data (each arrival restores the full allowance) and reads
    // one chunk into receiveBuffer(). Returns the byte count, 0 when the peer closed in
    // order, kReset when it reset. Throws Cancelled, ReceiveError or Timeout.
    int WaitAndReceive();

    // Ends the connection if one is open; a second call does nothing.
    void Close();

    // Keeping the connection for the next request. The exchange that ended an answer cleanly
    // marks it idle, for at most idleMilliseconds, for the origin it was opened to.
    void SetOrigin(std::string origin) { origin_ = std::move(origin); }
    void MarkIdle(int idleMilliseconds);
    bool isIdle() const { return isOpen() && idleUntil_ >= 0; }
    // True when the connection is idle for this origin, its time has not run out and nothing
    // arrived meanwhile (a close, stray bytes): it then carries the next request (reused()).
    // Otherwise it is closed and false returned.
    bool TakeForReuse(const std::string& origin);
    // The request in progress goes over a connection that carried an earlier one.
    bool reused() const { return reused_; }

    bool isOpen() const { return socketHandle_ >= 0; }
    const char* receiveBuffer() const { return receiveBuffer_; }
    int lastReceived() const { return lastReceived_; }
    // errno of the call that decided the last failure (0 when none).
    int lastSocketError() const { return lastSocketError_; }

  private:
    [[noreturn]] void Fail(TransferOutcome outcome, int error);
    // The addresses of a host name, looked up before deadline (steady milliseconds).
    std::vector<SocketAddress> LookUp(const std::string& host, int64_t deadline);
    // Races the addresses in order, one more every kAttemptStaggerMilliseconds.
    void ConnectFirst(const std::vector<SocketAddress>& addresses, int64_t deadline);
    // The result of one recv: data or an orderly close restarts the silence allowance.
    int TakeReceived(ssize_t received);
    // Waits slice by slice until fd is ready for events; each ready slice restores the
    // silence allowance. Throws Cancelled, `failure` when the wait fails, or Timeout once the
    // allowance is used up (never when bounded is false).
    void WaitReady(short events, TransferOutcome failure, bool bounded = true);
    bool SendTls(std::string_view text);
    int ReceiveTls();

    const std::atomic<bool>& cancelRequested_;
    NameResolver resolver_;
    int socketHandle_ = -1;
    int slicesLeft_ = 0;
    int fullAllowance_ = 0;
    int lastReceived_ = 0;
    int lastSocketError_ = 0;
    std::unique_ptr<CTlsStream> tls_;
    bool closedWithoutNotify_ = false;
    std::string origin_;
    int64_t idleUntil_ = -1;  // steady milliseconds; -1 while busy or closed
    bool reused_ = false;
    char receiveBuffer_[kReceiveBufferSize];
};

}  // namespace kuren
