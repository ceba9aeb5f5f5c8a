#pragma once

#include <cstddef>
#include <memory>
#include <string>

typedef struct ssl_st SSL;

namespace kuren {

struct CTlsStreamIo;

// What one step of a TLS session came to. The caller waits for readiness on Want*.
enum class TlsStep {
    Done,                 // handshake finished / bytes moved
    WantRead,             // wait until the socket is readable, then call again
    WantWrite,            // wait until the socket is writable, then call again
    Closed,               // the peer ended the session with close-notify
    ClosedWithoutNotify,  // the peer closed the socket without close-notify
    Reset,                // the peer reset the connection
    SocketFailed,         // a socket call failed otherwise (errno kept)
    CertificateFailed,    // the certificate does not verify or does not name the host
    Failed,               // any other handshake or record failure
};

// One client TLS session over a connected non-blocking socket, always verified: the peer's
// chain against the system's trust store (plus caFile when given) and its name against
// serverName (a host name, sent as SNI, or an IPv4 or IPv6 address without brackets, sent as
// no SNI and checked against the certificate's IP entries). There is no way to turn the
// checks off. The socket stays owned by the caller. One thread at a time; not copyable.
class CTlsStream {
  public:
    // False when the session cannot be set up (the caller reports a TLS failure). With a
    // sessionKey the handshake offers the session last kept under that key (tickets or IDs,
    // never early data) and keeps the sessions the server hands out under it.
    static std::unique_ptr<CTlsStream> Begin(int fd, const std::string& serverName,
                                             const std::string& caFile,
                                             const std::string& sessionKey = {});
    ~CTlsStream();
    CTlsStream(const CTlsStream&) = delete;
    CTlsStream& operator=(const CTlsStream&) = delete;

    TlsStep Handshake();
    // Reads what is there into buffer, up to size bytes (several records when they are
    // waiting); *got > 0 only with Done.
    TlsStep Read(char* buffer, size_t size, size_t* got);
    // Writes from data; *written may be less than size only with Done.
    TlsStep Write(const char* data, size_t size, size_t* written);
    // Sends close-notify if the socket takes it at once; never waits.
    void Shutdown();

    // errno of the socket call behind SocketFailed or Reset.
    int socketError() const { return socketError_; }
    // The negotiated cipher suite, "" before the handshake.
    std::string CipherName() const;
    // The handshake resumed a kept session.
    bool Resumed() const;
    // Bytes (or an ending) already taken from the socket but not handed over.
    bool HasPending() const;
    // Forgets every kept session (for tests).
    static void ForgetSessions();
    const std::string& sessionKey() const { return sessionKey_; }

  private:
    explicit CTlsStream(SSL* ssl);
    TlsStep Classify(int result);

    SSL* ssl_;
    std::unique_ptr<CTlsStreamIo> io_;
    TlsStep pending_ = TlsStep::Done;  // an ending met while data was handed over
    int socketError_ = 0;
    std::string sessionKey_;
};

}  // namespace kuren
