#include "engine/http/tls_stream.h"

#include "engine/http/host_port.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kuren {

namespace {

// OpenSSL reads this much from the socket at once when it can: a handful of records per
// system call instead of two calls per record.
constexpr long kReadAheadBytes = 128 * 1024;

// The socket under a session. OpenSSL's own socket BIO writes with write(), which raises
// SIGPIPE when the peer has gone; this one sends with MSG_NOSIGNAL and remembers errno.
struct SocketIo {
    int fd = -1;
    int error = 0;
    bool eof = false;
};

int SocketWrite(BIO* bio, const char* data, size_t size, size_t* written) {
    auto* io = static_cast<SocketIo*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    for (;;) {
        ssize_t n = send(io->fd, data, size, MSG_NOSIGNAL);
        if (n >= 0) {
            *written = static_cast<size_t>(n);
            return 1;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            BIO_set_retry_write(bio);
        } else {
            io->error = errno;
        }
        return 0;
    }
}

int SocketRead(BIO* bio, char* out, size_t size, size_t* got) {
    auto* io = static_cast<SocketIo*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    for (;;) {
        ssize_t n = recv(io->fd, out, size, 0);
        if (n > 0) {
            *got = static_cast<size_t>(n);
            return 1;
        }
        if (n == 0) {
            io->eof = true;
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            BIO_set_retry_read(bio);
        } else {
            io->error = errno;
        }
        return 0;
    }
}

long SocketControl(BIO* bio, int command, long, void*) {
    auto* io = static_cast<SocketIo*>(BIO_get_data(bio));
    switch (command) {
        case BIO_CTRL_EOF:
            return io != nullptr && io->eof ? 1 : 0;
        case BIO_CTRL_FLUSH:
            return 1;
        default:
            return 0;
    }
}

int SocketCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kuren socket");
        BIO_meth_set_write_ex(m, SocketWrite);
        BIO_meth_set_read_ex(m, SocketRead);
        BIO_meth_set_ctrl(m, SocketControl);
        BIO_meth_set_create(m, SocketCreate);
        return m;
    }();
    return method;
}

// Sessions kept for resumption, shared by the workers: a few per key (server name, port,
// trust file, tunnel), so that a session is never offered to another name. A handshake takes
// one out while others are left, so that parallel connections rarely present the same ticket.
class SessionCache {
  public:
    static SessionCache& Instance() {
        static SessionCache cache;
        return cache;
    }
    ~SessionCache() { Clear(); }

    // A session to offer (the caller frees its reference), or null.
    SSL_SESSION* Take(const std::string& key) {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = sessions_.find(key);
        if (found == sessions_.end() || found->second.empty()) {
            return nullptr;
        }
        std::deque<SSL_SESSION*>& kept = found->second;
        while (!kept.empty() && SSL_SESSION_is_resumable(kept.back()) != 1) {
            SSL_SESSION_free(kept.back());
            kept.pop_back();
        }
        if (kept.empty()) {
            return nullptr;
        }
        if (kept.size() > 1) {
            SSL_SESSION* session = kept.back();
            kept.pop_back();
            return session;
        }
        // The last one stays; the connection gets its own copy to wear out.
        return SSL_SESSION_dup(kept.back());
    }

    // Takes over the reference to session.
    void Put(const std::string& key, SSL_SESSION* session) {
        std::lock_guard<std::mutex> guard(lock_);
        if (sessions_.size() >= kMaximumKeys && sessions_.find(key) == sessions_.end()) {
            ClearLocked();
        }
        std::deque<SSL_SESSION*>& kept = sessions_[key];
        kept.push_back(session);
        if (kept.size() > kSessionsPerKey) {
            SSL_SESSION_free(kept.front());
            kept.pop_front();
        }
    }

    void Clear() {
        std::lock_guard<std::mutex> guard(lock_);
        ClearLocked();
    }

  private:
    static constexpr size_t kSessionsPerKey = 4;
    static constexpr size_t kMaximumKeys = 1024;

    void ClearLocked() {
        for (auto& entry : sessions_) {
            for (SSL_SESSION* session : entry.second) {
                SSL_SESSION_free(session);
            }
        }
        sessions_.clear();
    }

    std::mutex lock_;
    std::map<std::string, std::deque<SSL_SESSION*>> sessions_;
};

// OpenSSL hands over each new session (in TLS 1.3 a ticket that arrives after the handshake).
// A copy is kept: the connection's own session is marked unusable when the connection ends
// without a close-notify of ours.
int KeepNewSession(SSL* ssl, SSL_SESSION* session) {
    const auto* stream = static_cast<const CTlsStream*>(SSL_get_app_data(ssl));
    if (stream == nullptr || stream->sessionKey().empty() ||
        SSL_SESSION_is_resumable(session) != 1) {
        return 0;
    }
    if (SSL_SESSION* copy = SSL_SESSION_dup(session)) {
        SessionCache::Instance().Put(stream->sessionKey(), copy);
    }
    return 0;
}

struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};

// The certificates of the system's trust file, parsed once per process. Parsing the bundle costs
// tens of milliseconds, which every worker's first handshake paid; the certificates themselves
// are reference-counted and safe to share, their stores are not.
const std::vector<X509*>& SystemTrustCertificates() {
    // Kept for the life of the process, past the end of main, as the contexts that use them are.
    static const std::vector<X509*>* certificates = [] {
        auto* parsed = new std::vector<X509*>;
        const char* file = std::getenv(X509_get_default_cert_file_env());
        BIO* bio = BIO_new_file(file != nullptr ? file : X509_get_default_cert_file(), "r");
        // Read as the library reads a trust file: every certificate block, trusted forms too.
        STACK_OF(X509_INFO)* blocks =
            bio != nullptr ? PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr) : nullptr;
        for (int i = 0; blocks != nullptr && i < sk_X509_INFO_num(blocks); ++i) {
            X509_INFO* block = sk_X509_INFO_value(blocks, i);
            if (block->x509 != nullptr && X509_up_ref(block->x509) == 1) {
                parsed->push_back(block->x509);
            }
        }
        sk_X509_INFO_pop_free(blocks, X509_INFO_free);
        BIO_free(bio);
        ERR_clear_error();
        return parsed;
    }();
    return *certificates;
}

// What SSL_CTX_set_default_verify_paths trusts, without parsing the trust file again: its
// certificates, and the hashed certificate folder, looked up as needed by this store alone.
void TrustSystemCertificates(SSL_CTX* context) {
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    for (X509* certificate : SystemTrustCertificates()) {
        X509_STORE_add_cert(store, certificate);
    }
    if (X509_LOOKUP* folder = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir())) {
        const char* path = std::getenv(X509_get_default_cert_dir_env());
        X509_LOOKUP_add_dir(folder, path != nullptr ? path : X509_get_default_cert_dir(),
                            X509_FILETYPE_PEM);
    }
    ERR_clear_error();
}

// One verifying context per extra trust file and per worker thread, kept while the thread
// lives: loading trust is too slow for every connection, and a context's certificate store is
// not safe to share between threads (its lookups change it under a read lock).
SSL_CTX* ContextFor(const std::string& caFile) {
    thread_local std::map<std::string, std::unique_ptr<SSL_CTX, ContextFree>> contexts;
    auto found = contexts.find(caFile);
    if (found != contexts.end()) {
        return found->second.get();
    }
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) {
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    TrustSystemCertificates(context);
    if (!caFile.empty()) {
        // A file that does not load adds no trust; its servers then fail verification.
        SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
    }
    // Sessions are kept in our own cache, which the workers share.
    SSL_CTX_set_session_cache_mode(context,
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context, KeepNewSession);
    SSL_CTX_set_read_ahead(context, 1);
    SSL_CTX_set_default_read_buffer_len(context, kReadAheadBytes);
    ERR_clear_error();
    contexts.emplace(caFile, std::unique_ptr<SSL_CTX, ContextFree>(context));
    return context;
}

}  // namespace

struct CTlsStreamIo : SocketIo {};

std::unique_ptr<CTlsStream> CTlsStream::Begin(int fd, const std::string& serverName,
                                              const std::string& caFile,
                                              const std::string& sessionKey) {
    SSL_CTX* context = ContextFor(caFile);
    if (context == nullptr || serverName.empty()) {
        return nullptr;
    }
    SSL* ssl = SSL_new(context);
    if (ssl == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CTlsStream> stream(new CTlsStream(ssl));
    stream->io_ = std::make_unique<CTlsStreamIo>();
    stream->io_->fd = fd;
    BIO* bio = BIO_new(SocketMethod());
    if (bio == nullptr) {
        return nullptr;
    }
    BIO_set_data(bio, stream->io_.get());
    SSL_set_bio(ssl, bio, bio);
    bool named;
    if (IsIpLiteral(serverName)) {
        // An address is checked against the certificate's IP entries and is never sent as SNI.
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), serverName.c_str()) == 1;
    } else {
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        named = SSL_set1_host(ssl, serverName.c_str()) == 1 &&
                SSL_set_tlsext_host_name(ssl, serverName.c_str()) == 1;
    }
    ERR_clear_error();
    if (!named) {
        return nullptr;
    }
    if (!sessionKey.empty()) {
        stream->sessionKey_ = sessionKey;
        SSL_set_app_data(ssl, stream.get());
        if (SSL_SESSION* session = SessionCache::Instance().Take(sessionKey)) {
            SSL_set_session(ssl, session);
            SSL_SESSION_free(session);
        }
    }
    SSL_set_connect_state(ssl);
    return stream;
}

CTlsStream::CTlsStream(SSL* ssl) : ssl_(ssl) {}

CTlsStream::~CTlsStream() {
    SSL_free(ssl_);
}

TlsStep CTlsStream::Classify(int result) {
    const int error = SSL_get_error(ssl_, result);
    const unsigned long queued = ERR_peek_error();
    ERR_clear_error();
    switch (error) {
        case SSL_ERROR_WANT_READ:
            return TlsStep::WantRead;
        case SSL_ERROR_WANT_WRITE:
            return TlsStep::WantWrite;
        case SSL_ERROR_ZERO_RETURN:
            return TlsStep::Closed;
        case SSL_ERROR_SYSCALL:
            socketError_ = io_->error;
            if (io_->error == ECONNRESET || io_->error == EPIPE) {
                return TlsStep::Reset;
            }
            return io_->error == 0 ? TlsStep::ClosedWithoutNotify : TlsStep::SocketFailed;
        case SSL_ERROR_SSL:
            if (SSL_get_verify_result(ssl_) != X509_V_OK) {
                return TlsStep::CertificateFailed;
            }
            if (ERR_GET_REASON(queued) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
                return TlsStep::ClosedWithoutNotify;
            }
            return TlsStep::Failed;
        default:
            return TlsStep::Failed;
    }
}

TlsStep CTlsStream::Handshake() {
    io_->error = 0;
    ERR_clear_error();
    const int result = SSL_do_handshake(ssl_);
    if (result == 1) {
        return TlsStep::Done;
    }
    const TlsStep step = Classify(result);
    // An ending during the handshake is a failed handshake, whatever the way it ended.
    if (step == TlsStep::Closed || step == TlsStep::ClosedWithoutNotify) {
        return TlsStep::Failed;
    }
    return step;
}

TlsStep CTlsStream::Read(char* buffer, size_t size, size_t* got) {
    *got = 0;
    if (pending_ != TlsStep::Done) {
        return pending_;
    }
    while (*got < size) {
        size_t n = 0;
        io_->error = 0;
        ERR_clear_error();
        const int result = SSL_read_ex(ssl_, buffer + *got, size - *got, &n);
        if (result == 1) {
            *got += n;
            // Records already read from the socket are taken at once; a further system call
            // waits for the next round.
            if (SSL_has_pending(ssl_) == 0) {
                return TlsStep::Done;
            }
            continue;
        }
        const TlsStep step = Classify(result);
        if (*got == 0) {
            return step;
        }
        // Hand over what came first; an ending is reported on the next call.
        if (step != TlsStep::WantRead && step != TlsStep::WantWrite) {
            pending_ = step;
        }
        return TlsStep::Done;
    }
    return TlsStep::Done;
}

TlsStep CTlsStream::Write(const char* data, size_t size, size_t* written) {
    *written = 0;
    io_->error = 0;
    ERR_clear_error();
    if (SSL_write_ex(ssl_, data, size, written) == 1) {
        return TlsStep::Done;
    }
    return Classify(0);
}

void CTlsStream::Shutdown() {
    if (SSL_is_init_finished(ssl_) == 1 && pending_ == TlsStep::Done) {
        SSL_shutdown(ssl_);
    }
    ERR_clear_error();
}

bool CTlsStream::Resumed() const {
    return SSL_session_reused(ssl_) == 1;
}

bool CTlsStream::HasPending() const {
    return pending_ != TlsStep::Done || SSL_has_pending(ssl_) == 1;
}

void CTlsStream::ForgetSessions() {
    SessionCache::Instance().Clear();
}

std::string CTlsStream::CipherName() const {
    const char* name = SSL_get_cipher_name(ssl_);
    return name != nullptr ? name : "";
}

}  // namespace kuren
