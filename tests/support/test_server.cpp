/*
 * Runs a loopback HTTP server for tests, with TLS when given a certificate. An accept thread
 * starts one thread per connection. That thread reads one request head and picks a reply: the next
 * queued reply first, then a route by exact target or by path, then the fallback. It records the
 * request and plays the reply's steps. A Reply is a script of shared immutable steps, such as
 * sends, generated bytes, pauses, holds, resets, silence, a cut TLS record or a tunnel. All shared
 * state sits in Impl under one mutex and condition variable. The destructor sets stopping, writes
 * the eventfd and joins every thread.
 */
#include "test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kuren::test {

// ---------------------------------------------------------------------------------------------
// Byte pattern

char PatternByte(int64_t offset) {
    // Not periodic at any small power of two, so a misplaced block shows.
    uint64_t x = static_cast<uint64_t>(offset);
    // A pure function of the offset, so a receiver can check any slice it got against PatternText
    // at that offset.
    return static_cast<char>((x * 31 + (x >> 8) * 7 + (x >> 16) * 3 + (x >> 24)) & 0xFF);
}

void PatternBytes(int64_t offset, char* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = PatternByte(offset + static_cast<int64_t>(i));
    }
}

// PatternText(10, 3) gives the bytes for offsets 10, 11 and 12, the same ones a Generate step at
// offset 10 sends.
std::string PatternText(int64_t offset, size_t count) {
    std::string text(count, '\0');
    PatternBytes(offset, text.data(), count);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Requests

namespace {

// Folds only ASCII A to Z; header names need no more.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Also strips a trailing '\r', so CRLF and bare LF lines parse the same way.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// "GET /a HTTP/1.1" gives method GET, target /a and version HTTP/1.1; with one space the version
// stays empty, and with none all three stay empty.
ReceivedRequest ParseRequest(std::string raw) {
    ReceivedRequest request;
    request.raw = std::move(raw);
    std::string_view text = request.raw;
    size_t lineEnd = text.find('\n');
    std::string_view line = Trim(text.substr(0, lineEnd));
    size_t sp1 = line.find(' ');
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp1 != std::string_view::npos) {
        request.method = std::string(line.substr(0, sp1));
        request.target = std::string(line.substr(
            sp1 + 1, sp2 == std::string_view::npos ? std::string_view::npos : sp2 - sp1 - 1));
        if (sp2 != std::string_view::npos) {
            request.version = std::string(line.substr(sp2 + 1));
        }
    }
    request.path = request.target;
    if (request.path.rfind("http://", 0) == 0) {
        size_t slash = request.path.find('/', 7);
        request.path = slash == std::string::npos ? "/" : request.path.substr(slash);
    }
    // Every line after the request line that has a colon becomes a header, in order and with
    // duplicates kept; the blank terminator has no colon and is skipped.
    while (lineEnd != std::string_view::npos) {
        size_t start = lineEnd + 1;
        lineEnd = text.find('\n', start);
        std::string_view headerLine = text.substr(
            start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
        size_t colon = headerLine.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        request.headers.emplace_back(std::string(Trim(headerLine.substr(0, colon))),
                                     std::string(Trim(headerLine.substr(colon + 1))));
    }
    return request;
}

}  // namespace

// Returns the first match, and an empty string when there is none; HasHeader tells an absent
// header from an empty value.
std::string ReceivedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualNoCase(key, name)) {
            return value;
        }
    }
    return {};
}

bool ReceivedRequest::HasHeader(std::string_view name) const {
    for (const auto& header : headers) {
        if (EqualNoCase(header.first, name)) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Replies

struct Reply::Step {
    // Which fields a kind reads: bytes for Send and CutRecord, offset, length and generator for
    // Generate, milliseconds for Pause, and port for Tunnel.
    enum Kind { Send, Generate, Pause, Hold, Reset, Silence, CutRecord, Tunnel } kind = Send;
    std::string bytes;
    int64_t offset = 0;
    int64_t length = 0;
    ByteGenerator generator;
    int milliseconds = 0;
    int port = 0;
};

namespace {

Reply::Step StepOf(Reply::Step::Kind kind) {
    Reply::Step step;
    step.kind = kind;
    return step;
}

// Steps are immutable and shared, so copying a Reply into the queue, a route or a handler's result
// copies only pointers.
std::shared_ptr<const Reply::Step> MakeStep(Reply::Step step) {
    return std::make_shared<const Reply::Step>(std::move(step));
}

// Codes outside this list get the reason "Status"; clients read the number, not the text.
const char* ReasonOf(int code) {
    switch (code) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 404:
            return "Not Found";
        case 416:
            return "Range Not Satisfiable";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Checks each line of extraHeaders for the name, case-insensitively, so a Content-Length the
// caller gives wins over the computed one.
bool HasHeaderLine(std::string_view lines, std::string_view name) {
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        std::string_view line = lines.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && EqualNoCase(Trim(line.substr(0, colon)), name)) {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

std::string StatusLine(int code) {
    return "HTTP/1.1 " + std::to_string(code) + " " + ReasonOf(code) + "\r\n";
}

}  // namespace

// Status(404, "not found") gives "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found" as
// one Send step.
Reply Reply::Status(int code, std::string body, std::string extraHeaders, bool withContentLength) {
    std::string head = StatusLine(code) + extraHeaders;
    if (withContentLength && !HasHeaderLine(extraHeaders, "Content-Length")) {
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    head += "\r\n";
    Reply reply;
    reply.Send(head + body);
    return reply;
}

Reply Reply::Raw(std::string bytes) {
    Reply reply;
    reply.Send(std::move(bytes));
    return reply;
}

Reply Reply::Generated(int64_t length, ByteGenerator generator, std::string extraHeaders) {
    Reply reply;
    reply.Send(StatusLine(200) + extraHeaders + "Content-Length: " + std::to_string(length) +
               "\r\n\r\n");
    reply.SendGenerated(0, length, std::move(generator));
    return reply;
}

// The split is clamped to the head's size; with split 5 the first five bytes go out, then the
// pause, then the rest of the head together with the body.
Reply Reply::SplitHead(std::string head, size_t split, int pauseMilliseconds, std::string body) {
    Reply reply;
    split = std::min(split, head.size());
    reply.Send(head.substr(0, split));
    reply.Pause(pauseMilliseconds);
    reply.Send(head.substr(split) + body);
    return reply;
}

Reply& Reply::Send(std::string bytes) {
    Step step = StepOf(Step::Send);
    step.bytes = std::move(bytes);
    steps_.push_back(MakeStep(std::move(step)));
    return *this;
}

// A piece size of 0 is taken as 1, and pauses come only between pieces: "abcde" in pieces of 2
// sends "ab", a pause, "cd", a pause, "e".
Reply& Reply::SendInPieces(std::string bytes, size_t pieceSize, int pauseMilliseconds) {
    pieceSize = std::max<size_t>(pieceSize, 1);
    for (size_t pos = 0; pos < bytes.size(); pos += pieceSize) {
        if (pos > 0) {
            Pause(pauseMilliseconds);
        }
        Send(bytes.substr(pos, pieceSize));
    }
    return *this;
}

Reply& Reply::SendGenerated(int64_t offset, int64_t length, ByteGenerator generator) {
    Step step = StepOf(Step::Generate);
    step.offset = offset;
    step.length = length;
    step.generator = std::move(generator);
    steps_.push_back(MakeStep(std::move(step)));
    return *this;
}

Reply& Reply::Pause(int milliseconds) {
    Step step = StepOf(Step::Pause);
    step.milliseconds = milliseconds;
    steps_.push_back(MakeStep(std::move(step)));
    return *this;
}

Reply& Reply::Hold() {
    steps_.push_back(MakeStep(StepOf(Step::Hold)));
    return *this;
}

Reply& Reply::Reset() {
    steps_.push_back(MakeStep(StepOf(Step::Reset)));
    return *this;
}

Reply& Reply::Silence() {
    steps_.push_back(MakeStep(StepOf(Step::Silence)));
    return *this;
}

// HandleConnection plays such a reply at once, when it is next in the queue, before any TLS
// handshake or request read.
Reply& Reply::OnAccept() {
    onAccept_ = true;
    return *this;
}

Reply& Reply::CutRecord(std::string bytes) {
    Step step = StepOf(Step::CutRecord);
    step.bytes = std::move(bytes);
    steps_.push_back(MakeStep(std::move(step)));
    return *this;
}

// Answers a CONNECT with 200 and then relays the raw socket to the loopback port.
Reply Reply::Tunnel(int port) {
    Reply reply;
    reply.Send("HTTP/1.1 200 Connection established\r\n\r\n");
    Step step = StepOf(Step::Tunnel);
    step.port = port;
    reply.steps_.push_back(MakeStep(std::move(step)));
    return reply;
}

// The generator copies offset to offset + count of the shared body, so it must only be asked for
// slices within length.
Resource Resource::FromText(std::string body, std::string etag) {
    Resource resource;
    auto shared = std::make_shared<const std::string>(std::move(body));
    resource.length = static_cast<int64_t>(shared->size());
    resource.generator = [shared](int64_t offset, char* out, size_t count) {
        std::memcpy(out, shared->data() + offset, count);
    };
    resource.etag = std::move(etag);
    return resource;
}

// Only length and etag are set; every other field keeps its default.
Resource Resource::Generated(int64_t length, std::string etag) {
    Resource resource;
    resource.length = length;
    resource.etag = std::move(etag);
    return resource;
}

namespace {

// Parses "bytes=a-b" / "bytes=a-"; false when it is anything else.
bool ParseRange(std::string_view value, int64_t& first, int64_t& last) {
    // "bytes=100-" gives first 100 and last -1; a suffix range "bytes=-500" is rejected by dash ==
    // 0, and "bytes=9-3" is accepted as written.
    if (value.rfind("bytes=", 0) != 0) {
        return false;
    }
    value.remove_prefix(6);
    size_t dash = value.find('-');
    if (dash == std::string_view::npos || dash == 0) {
        return false;
    }
    auto number = [](std::string_view digits, int64_t& out) {
        if (digits.empty() || digits.size() > 18)
            return false;
        out = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            out = out * 10 + (c - '0');
        }
        return true;
    };
    if (!number(value.substr(0, dash), first)) {
        return false;
    }
    last = -1;
    std::string_view rest = value.substr(dash + 1);
    return rest.empty() || number(rest, last);
}

Reply ServeResource(const Resource& resource, const ReceivedRequest& request) {
    std::string headers;
    if (!resource.etag.empty()) {
        headers += "ETag: " + resource.etag + "\r\n";
    }
    if (!resource.contentType.empty()) {
        headers += "Content-Type: " + resource.contentType + "\r\n";
    }
    headers += resource.extraHeaders;
    headers += "Connection: close\r\n";

    int code = 200;
    int64_t first = 0;
    int64_t count = resource.length;
    int64_t rangeFirst = 0, rangeLast = -1;
    // A range is used only for a non-HEAD request, on a resource that honours ranges, with a
    // parseable Range header; anything else gets the whole body with 200.
    if (request.method != "HEAD" && resource.honourRanges && request.HasHeader("Range") &&
        ParseRange(request.Header("Range"), rangeFirst, rangeLast)) {
        // A missing If-Range, or one equal to the etag, allows the partial answer; a different
        // value falls through to the full 200.
        bool sameEntity =
            !request.HasHeader("If-Range") || request.Header("If-Range") == resource.etag;
        if (sameEntity) {
            if (rangeFirst >= resource.length) {
                return Reply::Status(
                    416, "", "Content-Range: bytes */" + std::to_string(resource.length) + "\r\n");
            }
            if (rangeLast < 0 || rangeLast >= resource.length) {
                rangeLast = resource.length - 1;
            }
            code = 206;
            // rangeStartShift moves the first byte, and Content-Range reports the moved start:
            // length 1000, "bytes=100-" and shift -10 give 90-999/1000, which is 910 bytes.
            first = std::max<int64_t>(0, rangeFirst + resource.rangeStartShift);
            int64_t last = std::min<int64_t>(rangeLast, resource.length - 1);
            // Clamped at zero, so a shift past the last byte sends an empty body, not a negative
            // count.
            count = std::max<int64_t>(0, last - first + 1);
            headers += "Content-Range: bytes " + std::to_string(first) + "-" +
                       std::to_string(first + count - 1) + "/" + std::to_string(resource.length) +
                       "\r\n";
        }
    }
    Reply reply;
    std::string head = StatusLine(code) + headers;
    if (resource.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        head += "Content-Length: " + std::to_string(count) + "\r\n";
    }
    head += "\r\n";
    reply.Send(head);
    if (request.method == "HEAD") {
        return reply;
    }
    // With count 910 and cutAfter 300, only 300 bytes are sent while the head still announces 910.
    int64_t sent = count;
    if (resource.cutAfter >= 0 && resource.cutAfter < count) {
        sent = resource.cutAfter;
    }
    if (resource.chunked) {
        // Chunks of varying size so the framing falls anywhere in the receiver's reads.
        int64_t pos = 0;
        // Chunk sizes grow as 1000, 3017, 9068 and so on; each chunk sends its hex size line, the
        // bytes from first + pos, then CRLF.
        int64_t size = 1000;
        while (pos < sent) {
            int64_t take = std::min(size, sent - pos);
            char line[32];
            std::snprintf(line, sizeof line, "%llx\r\n", static_cast<unsigned long long>(take));
            reply.Send(line);
            reply.SendGenerated(first + pos, take, resource.generator);
            reply.Send("\r\n");
            pos += take;
            size = size * 3 + 17;
        }
        // The terminating zero chunk goes out only when the body is complete, so a cut body ends
        // mid-stream.
        if (sent == count) {
            reply.Send("0\r\n\r\n");
        }
    } else {
        reply.SendGenerated(first, sent, resource.generator);
    }
    // Turns a cut into a connection reset instead of an orderly close.
    if (sent < count && resource.resetAfterCut) {
        reply.Reset();
    }
    return reply;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Server

namespace {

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
        // For TLS a closed session and an error both come back as -1.
        return n > 0 ? n : -1;
    }
    ssize_t Send(const char* data, size_t size) {
        if (ssl == nullptr) {
            // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising
            // SIGPIPE.
            return send(fd, data, size, MSG_NOSIGNAL);
        }
        int n = SSL_write(ssl, data, static_cast<int>(size));
        return n > 0 ? n : -1;
    }
};

}  // namespace

struct TestServer::Impl {
    int listener = -1;
    SSL_CTX* tlsContext = nullptr;  // set: every connection speaks TLS
    int wakeFd = -1;                // eventfd: readable once the server is ending

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    // Once set by ReleaseHolds it stays set, so every Hold step, current or later, passes at once.
    bool holdsReleased = false;
    std::vector<Reply> queue;
    // Queued replies are used in order, once each; the vector is never trimmed, and this index
    // marks the next unused reply.
    size_t queueNext = 0;
    std::map<std::string, Handler> routes;
    Handler fallback;
    std::vector<ReceivedRequest> requests;
    // Counts accepted connections; each one's value before the increment becomes its index in
    // ReceivedRequest::connection.
    size_t connections = 0;
    size_t finished = 0;
    // Open connection sockets, kept so the destructor can shut them down and wake blocked sends.
    std::vector<int> liveSockets;
    std::vector<std::thread> threads;
    std::thread acceptThread;

    void AcceptLoop();
    void HandleConnection(int fd, size_t index);
    bool ReadRequestHead(Peer& peer, std::string& raw);
    bool SendBytes(Peer& peer, const char* data, size_t count);
    bool Play(Peer& peer, const Reply& reply);
    bool CutRecord(Peer& peer, const std::string& bytes);
    void Relay(int client, int port);
    // Waits up to milliseconds (forever when < 0) or until stopping; true when stopping.
    bool WaitStopping(int milliseconds);
};

namespace {

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back; any failure
// closes the socket and throws.
int ListenLoopback(int backlog, int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("test server: socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        throw std::runtime_error("test server: bind/listen failed");
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

// The listener is bound before the accept thread starts, so port_ is set when the constructor
// returns; unrouted requests get 404 until SetFallback replaces the handler.
TestServer::TestServer() : impl_(std::make_unique<Impl>()) {
    impl_->listener = ListenLoopback(64, port_);
    impl_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    impl_->fallback = [](const ReceivedRequest&) { return Reply::Status(404); };
    impl_->acceptThread = std::thread([impl = impl_.get()] { impl->AcceptLoop(); });
}

TestServer::TestServer(TestCertificate certificate) : TestServer() {
    // A client that goes away while the session writes must not end the test program.
    signal(SIGPIPE, SIG_IGN);
    impl_->tlsContext = NewTestServerContext(certificate);
    tls_ = true;
}

// Order matters: stopping and shutdown happen under the lock, then the eventfd write wakes every
// poll and notify_all wakes pauses, holds and silences. The accept thread is joined before the
// thread list is taken, so no handler thread can be added after the swap.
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
    uint64_t one = 1;
    // The eventfd is never read back, so it stays readable and every later poll on it returns at
    // once.
    [[maybe_unused]] ssize_t written = write(impl_->wakeFd, &one, sizeof one);
    impl_->changed.notify_all();
    impl_->acceptThread.join();
    {
        std::lock_guard lock(impl_->mutex);
        threads.swap(impl_->threads);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    close(impl_->listener);
    close(impl_->wakeFd);
    SSL_CTX_free(impl_->tlsContext);
}

void TestServer::Impl::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A wake-up ends the loop even when a connection is waiting at the same time.
        if (fds[1].revents != 0) {
            return;
        }
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        int one = 1;
        // TCP_NODELAY sends each small write at once, so split heads and pieces reach the client
        // as separate writes.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(mutex);
        // Checked under the lock, so no handler thread starts once the destructor has set
        // stopping.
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

// Returns true when the server is stopping, so Pause and Silence steps end at once during
// shutdown.
bool TestServer::Impl::WaitStopping(int milliseconds) {
    std::unique_lock lock(mutex);
    if (milliseconds < 0) {
        changed.wait(lock, [this] { return stopping; });
        return true;
    }
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return stopping; });
}

// Accepts either CRLF CRLF or a bare LF LF as the end of the head. raw is cut there, so body bytes
// read in the same receive are dropped: "GET / HTTP/1.1\r\n\r\nxyz" loses "xyz".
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
        if (!peer.HasBuffered() && poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Shutdown ends the read with no request recorded.
        if (fds[1].revents != 0) {
            return false;
        }
        ssize_t n = peer.Receive(buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the client closed before finishing its head.
        if (n <= 0) {
            return false;
        }
        raw.append(buffer, static_cast<size_t>(n));
    }
}

// Loops over partial writes until every byte is out or the peer is gone.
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

// Plays the steps; false when the connection is already gone (reset sent or peer away).
bool TestServer::Impl::Play(Peer& peer, const Reply& reply) {
    const int fd = peer.fd;
    std::vector<char> block;
    for (const auto& step : reply.steps()) {
        switch (step->kind) {
            case Reply::Step::Send:
                if (!SendBytes(peer, step->bytes.data(), step->bytes.size()))
                    return true;
                break;
            case Reply::Step::Generate: {
                // Generated in 64 KiB blocks, so a length of 150000 goes out as 65536, 65536 and
                // 18928 bytes.
                block.resize(64 * 1024);
                int64_t pos = step->offset;
                int64_t end = step->offset + step->length;
                while (pos < end) {
                    size_t take = static_cast<size_t>(std::min<int64_t>(64 * 1024, end - pos));
                    step->generator(pos, block.data(), take);
                    if (!SendBytes(peer, block.data(), take))
                        return true;
                    pos += static_cast<int64_t>(take);
                }
                break;
            }
            case Reply::Step::Pause:
                if (WaitStopping(step->milliseconds))
                    return true;
                break;
            // Waits under the shared mutex until ReleaseHolds or shutdown; shutdown ends the
            // script there.
            case Reply::Step::Hold: {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopping || holdsReleased; });
                if (stopping)
                    return true;
                break;
            }
            case Reply::Step::Reset: {
                // Linger on with zero time makes the close in HandleConnection send a reset
                // instead of an orderly end, and returning false skips the TLS close-notify.
                linger hard{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                return false;
            }
            case Reply::Step::Silence:
                WaitStopping(-1);
                return true;
            case Reply::Step::CutRecord:
                return CutRecord(peer, step->bytes);
            case Reply::Step::Tunnel:
                Relay(fd, step->port);
                return true;
        }
    }
    return true;
}

// Seals the bytes into a record in memory and puts only its first half on the wire.
bool TestServer::Impl::CutRecord(Peer& peer, const std::string& bytes) {
    // SSL_set0_wbio gives the memory BIO to the session, so SSL_write seals the record into memory
    // instead of onto the socket. Half of the sealed bytes then go out through a bare Peer.
    // Without TLS half of the plain bytes are sent, for example 4 of 8. False keeps
    // HandleConnection from sending close-notify.
    std::string wire = bytes;
    if (peer.ssl != nullptr) {
        BIO* memory = BIO_new(BIO_s_mem());
        SSL_set0_wbio(peer.ssl, memory);
        SSL_write(peer.ssl, bytes.data(), static_cast<int>(bytes.size()));
        char* data = nullptr;
        long size = BIO_get_mem_data(memory, &data);
        wire.assign(data, static_cast<size_t>(size));
    }
    Peer bare{peer.fd, nullptr};
    SendBytes(bare, wire.data(), wire.size() / 2);
    return false;
}

// Connects to 127.0.0.1:port and copies bytes both ways until one side ends.
void TestServer::Impl::Relay(int client, int port) {
    // The relay works on raw sockets, so whatever the client sends through the tunnel, TLS
    // included, passes unchanged.
    int origin = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(origin, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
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
        // When both sides are readable the client is served first; the loop ends on either side's
        // close or error, or on shutdown.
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

void TestServer::Impl::HandleConnection(int fd, size_t index) {
    Reply reply;
    bool haveReply = false;
    Peer peer{fd, nullptr};
    {
        std::lock_guard lock(mutex);
        // An on-accept reply is taken only when it is the next one in the queue.
        if (queueNext < queue.size() && queue[queueNext].onAccept()) {
            reply = queue[queueNext++];
            haveReply = true;
        }
    }
    // The handshake runs only without an on-accept reply, so such a reply is played on the bare
    // socket even on a TLS server.
    if (!haveReply && tlsContext != nullptr) {
        peer.ssl = SSL_new(tlsContext);
        SSL_set_fd(peer.ssl, fd);
        if (SSL_accept(peer.ssl) != 1) {
            SSL_free(peer.ssl);
            peer.ssl = nullptr;
            // haveReply with a default Reply plays an empty script, which goes straight to
            // cleanup.
            haveReply = true;  // nothing to answer: the handshake failed
        }
    }
    if (!haveReply) {
        std::string raw;
        if (ReadRequestHead(peer, raw)) {
            ReceivedRequest request = ParseRequest(std::move(raw));
            request.connection = index;
            if (peer.ssl != nullptr) {
                const char* name = SSL_get_servername(peer.ssl, TLSEXT_NAMETYPE_host_name);
                request.tlsServerName = name != nullptr ? name : "";
            }
            Handler handler;
            {
                std::lock_guard lock(mutex);
                // A queued reply wins over routes and the fallback, but the request is still
                // recorded.
                if (queueNext < queue.size()) {
                    reply = queue[queueNext++];
                } else {
                    // The exact target, query included, is tried first, then the path.
                    auto route = routes.find(request.target);
                    if (route == routes.end())
                        route = routes.find(request.path);
                    handler = route != routes.end() ? route->second : fallback;
                }
                // The request is recorded before its handler runs. The handler runs outside the
                // lock, so a slow handler does not block the other connections or the Wait
                // methods.
                requests.push_back(request);
            }
            changed.notify_all();
            if (handler) {
                reply = handler(request);
            }
            haveReply = true;
        }
    }
    if (haveReply) {
        // An orderly end of a TLS script says so with close-notify.
        if (Play(peer, reply) && peer.ssl != nullptr) {
            SSL_shutdown(peer.ssl);
        }
    }
    // SSL_free does nothing for a null session, so the plain and failed-handshake paths need no
    // branch.
    SSL_free(peer.ssl);
    {
        std::lock_guard lock(mutex);
        // The socket leaves liveSockets before it is closed, under the same lock, so the
        // destructor never shuts down a descriptor that has been closed or reused.
        liveSockets.erase(std::find(liveSockets.begin(), liveSockets.end(), fd));
        close(fd);
        ++finished;
    }
    changed.notify_all();
}

std::string TestServer::hostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string TestServer::Url(std::string_view path) const {
    return (tls_ ? "https://" : "http://") + hostPort() + std::string(path);
}

// Each queued reply answers one connection, in order, ahead of any route.
void TestServer::Enqueue(Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(reply));
}

// Every matching request gets a copy of the same script; the copies share their steps.
void TestServer::Route(std::string path, Reply reply) {
    Route(std::move(path), [reply](const ReceivedRequest&) { return reply; });
}

void TestServer::Route(std::string path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    // A later Route for the same path replaces the earlier one.
    impl_->routes[std::move(path)] = std::move(handler);
}

void TestServer::Serve(std::string path, Resource resource) {
    // The resource is copied into the handler, and each request builds its own reply from the
    // request's method and range headers.
    Route(std::move(path), [resource = std::move(resource)](const ReceivedRequest& request) {
        return ServeResource(resource, request);
    });
}

void TestServer::SetFallback(Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(handler);
}

std::vector<ReceivedRequest> TestServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

ReceivedRequest TestServer::Request(size_t index) const {
    std::lock_guard lock(impl_->mutex);
    // An index past the recorded requests gives an empty request instead of failing.
    return index < impl_->requests.size() ? impl_->requests[index] : ReceivedRequest{};
}

size_t TestServer::RequestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

size_t TestServer::ConnectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

size_t TestServer::FinishedConnectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->finished;
}

bool TestServer::WaitForRequests(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    // The predicate is rechecked on each notify, and notifies follow every accept, recorded
    // request and finished connection.
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->requests.size() >= n; });
}

bool TestServer::WaitForConnections(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->connections >= n; });
}

bool TestServer::WaitForFinishedConnections(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->finished >= n; });
}

void TestServer::ReleaseHolds() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->holdsReleased = true;
    }
    impl_->changed.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Ports that do not answer

int ClosedPort() {
    // A port that was free a moment ago, with nothing listening on it when returned.
    int port = 0;
    int fd = ListenLoopback(1, port);
    close(fd);
    return port;
}

UnansweredPort::UnansweredPort() {
    listener_ = ListenLoopback(0, port_);
    // With a backlog of 0 the accept queue holds one connection; once it is full (and no one
    // accepts) the kernel drops further SYNs, so those connects stay pending.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The socket is non-blocking, so connect returns at once, and the poll below waits up to five
    // seconds for the handshake to finish.
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers_.push_back(fd);
    // The filler's handshake must be done before anyone else knocks.
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 5000);
}

// Closing the listener drops any connections still pending on it.
UnansweredPort::~UnansweredPort() {
    for (int fd : fillers_) {
        close(fd);
    }
    close(listener_);
}

}  // namespace kuren::test
