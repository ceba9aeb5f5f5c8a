// The answers the loopback test server can give: scripted replies, resources with honest range
// handling, and the queue, routes and fallback that pick one for a request.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "test_server_impl.h"

namespace kuren::test {

using server_detail::EqualNoCase;
using server_detail::Trim;

// ---------------------------------------------------------------------------------------------
// Byte pattern

char PatternByte(int64_t offset) {
    // Not periodic at any small power of two, so a misplaced block shows.
    uint64_t x = static_cast<uint64_t>(offset);
    // The shifted terms make each byte depend on higher offset bits too: offset 1 gives 31, and
    // offset 256 gives (7936 + 7) & 0xFF = 7.
    return static_cast<char>((x * 31 + (x >> 8) * 7 + (x >> 16) * 3 + (x >> 24)) & 0xFF);
}

// Has the ByteGenerator shape, and byte i is PatternByte(offset + i), so any slice equals the same
// slice of the whole stream.
void PatternBytes(int64_t offset, char* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = PatternByte(offset + static_cast<int64_t>(i));
    }
}

std::string PatternText(int64_t offset, size_t count) {
    std::string text(count, '\0');
    PatternBytes(offset, text.data(), count);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Replies

namespace {

Reply::Step StepOf(Reply::Step::Kind kind) {
    Reply::Step step;
    step.kind = kind;
    return step;
}

// Steps are stored as shared pointers to const, so copies of a reply share their step data.
std::shared_ptr<const Reply::Step> MakeStep(Reply::Step step) {
    return std::make_shared<const Reply::Step>(std::move(step));
}

// Codes not listed get the generic reason: 418 gives "HTTP/1.1 418 Status".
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

// Splits on LF and compares the trimmed text before the first colon without regard to case, so
// "content-length : 5\r\n" matches; lines without a colon never match.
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

// Adds Content-Length from the body unless asked not to or the extra headers already name one,
// whatever its value: Status(200, "hi") gives "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi".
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

// Head and body are separate steps, so the body streams from the generator in blocks instead of
// being built in memory.
Reply Reply::Generated(int64_t length, ByteGenerator generator, std::string extraHeaders) {
    Reply reply;
    reply.Send(StatusLine(200) + extraHeaders + "Content-Length: " + std::to_string(length) +
               "\r\n\r\n");
    reply.SendGenerated(0, length, std::move(generator));
    return reply;
}

Reply Reply::SplitHead(std::string head, size_t split, int pauseMilliseconds, std::string body) {
    Reply reply;
    // A split past the end sends the whole head first, then the pause, then only the body.
    split = std::min(split, head.size());
    reply.Send(head.substr(0, split));
    reply.Pause(pauseMilliseconds);
    reply.Send(head.substr(split) + body);
    return reply;
}

Reply& Reply::Send(std::string bytes) {
    Step step = StepOf(Step::Kind::Send);
    step.bytes = std::move(bytes);
    steps_.push_back(MakeStep(std::move(step)));
    return *this;
}

// A piece size of 0 counts as 1, and pauses go only between pieces: 10 bytes in pieces of 4 play
// as 4, pause, 4, pause, 2. Empty bytes add no step.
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
    Step step = StepOf(Step::Kind::Generate);
    step.offset = offset;
    step.length = length;
    step.generator = std::move(generator);
    steps_.push_back(MakeStep(std::move(step)));
    return *this;
}

Reply& Reply::Pause(int milliseconds) {
    Step step = StepOf(Step::Kind::Pause);
    step.milliseconds = milliseconds;
    steps_.push_back(MakeStep(std::move(step)));
    return *this;
}

Reply& Reply::Hold() {
    steps_.push_back(MakeStep(StepOf(Step::Kind::Hold)));
    return *this;
}

Reply& Reply::Reset() {
    steps_.push_back(MakeStep(StepOf(Step::Kind::Reset)));
    return *this;
}

Reply& Reply::Silence() {
    steps_.push_back(MakeStep(StepOf(Step::Kind::Silence)));
    return *this;
}

Reply& Reply::Close() {
    steps_.push_back(MakeStep(StepOf(Step::Kind::Close)));
    return *this;
}

// Read only when this reply is at the head of the queue as a connection arrives; it then plays
// before any handshake or request.
Reply& Reply::OnAccept() {
    onAccept_ = true;
    return *this;
}

Reply& Reply::CutRecord(std::string bytes) {
    Step step = StepOf(Step::Kind::CutRecord);
    step.bytes = std::move(bytes);
    steps_.push_back(MakeStep(std::move(step)));
    return *this;
}

// The origin address travels in the step's bytes, which Play hands to Relay as the host.
Reply Reply::Tunnel(int port, std::string address) {
    Reply reply;
    reply.Send("HTTP/1.1 200 Connection established\r\n\r\n");
    Step step = StepOf(Step::Kind::Tunnel);
    step.port = port;
    step.bytes = std::move(address);
    reply.steps_.push_back(MakeStep(std::move(step)));
    return reply;
}

Resource Resource::FromText(std::string body, std::string etag) {
    Resource resource;
    // One shared body serves every copy of the resource; the generator copies count bytes from
    // offset.
    auto shared = std::make_shared<const std::string>(std::move(body));
    resource.length = static_cast<int64_t>(shared->size());
    resource.generator = [shared](int64_t offset, char* out, size_t count) {
        std::memcpy(out, shared->data() + offset, count);
    };
    resource.etag = std::move(etag);
    return resource;
}

Resource Resource::Generated(int64_t length, std::string etag) {
    Resource resource;
    resource.length = length;
    resource.etag = std::move(etag);
    return resource;
}

namespace {

// Parses "bytes=a-b" / "bytes=a-"; false when it is anything else.
bool ParseRange(std::string_view value, int64_t& first, int64_t& last) {
    // Only a single range with a start is accepted: "bytes=5-9" gives 5 and 9, and "bytes=100-"
    // gives 100 and -1, while "bytes=-500" and "bytes=0-1,5-6" are rejected.
    if (value.rfind("bytes=", 0) != 0) {
        return false;
    }
    value.remove_prefix(6);
    size_t dash = value.find('-');
    if (dash == std::string_view::npos || dash == 0) {
        return false;
    }
    auto number = [](std::string_view digits, int64_t& out) {
        // At most 18 digits keeps out * 10 + 9 within int64_t.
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

}  // namespace

// The range path runs only for non-HEAD requests to a resource that honours ranges and only with a
// Range header of the accepted form; every other case sends all length bytes with 200.
Reply server_detail::ServeResource(const Resource& resource, const ReceivedRequest& request,
                                   bool keepOpen) {
    std::string headers;
    if (!resource.etag.empty()) {
        headers += "ETag: " + resource.etag + "\r\n";
    }
    if (!resource.contentType.empty()) {
        headers += "Content-Type: " + resource.contentType + "\r\n";
    }
    headers += resource.extraHeaders;
    if (!keepOpen) {
        headers += "Connection: close\r\n";
    }

    int code = 200;
    int64_t first = 0;
    int64_t count = resource.length;
    int64_t rangeFirst = 0, rangeLast = -1;
    if (request.method != "HEAD" && resource.honourRanges && request.HasHeader("Range") &&
        ParseRange(request.Header("Range"), rangeFirst, rangeLast)) {
        // An If-Range that differs from the etag means a changed entity, so the full body goes out
        // with 200.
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
            // For length 1000 and "bytes=100-": last is 999, count 900, "bytes 100-999/1000"; a
            // rangeStartShift of -10 moves it to 90, count 910, "bytes 90-999/1000".
            first = std::max<int64_t>(0, rangeFirst + resource.rangeStartShift);
            int64_t last = std::min<int64_t>(rangeLast, resource.length - 1);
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
    // HEAD gets the same head, full Content-Length included, and no body.
    if (request.method == "HEAD") {
        return reply;
    }
    // A cutAfter below count truncates the body: count 900 with cutAfter 300 sends 300 bytes, then
    // the Close or Reset below; a negative cutAfter sends everything.
    int64_t sent = count;
    if (resource.cutAfter >= 0 && resource.cutAfter < count) {
        sent = resource.cutAfter;
    }
    if (resource.chunked) {
        // Chunks of varying size so the framing falls anywhere in the receiver's reads.
        int64_t pos = 0;
        int64_t size = 1000;
        // Chunk sizes grow as 1000, 3017, 9068 and so on, with the last chunk clipped; each is a
        // hex size line, the data and CRLF, e.g. "3e8\r\n" for 1000.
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
        // The terminating zero chunk is sent only when the body is complete.
        if (sent == count) {
            reply.Send("0\r\n\r\n");
        }
    } else {
        reply.SendGenerated(first, sent, resource.generator);
    }
    if (sent < count) {
        // A cut answer ends its connection, kept open or not.
        if (resource.resetAfterCut) {
            reply.Reset();
        } else {
            reply.Close();
        }
    }
    return reply;
}

// ---------------------------------------------------------------------------------------------
// Picking the answer

void TestServer::Enqueue(Reply reply) {
    // Entries are never removed; queueNext walks them in enqueue order, each answering one
    // request, or one connection when marked OnAccept.
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(reply));
}

void TestServer::Route(std::string path, Reply reply) {
    // Every request on this path gets a copy of the same reply.
    Route(std::move(path), [reply](const ReceivedRequest&) { return reply; });
}

void TestServer::Route(std::string path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    // A later route for the same path replaces the earlier one.
    impl_->routes[std::move(path)] = std::move(handler);
}

void TestServer::Serve(std::string path, Resource resource) {
    Route(std::move(path),
          [impl = impl_.get(), resource = std::move(resource)](const ReceivedRequest& request) {
              // Read per request, so KeepConnectionsOpen called after Serve still takes effect.
              bool keepOpen;
              {
                  std::lock_guard lock(impl->mutex);
                  keepOpen = impl->keepOpen;
              }
              return server_detail::ServeResource(resource, request, keepOpen);
          });
}

// Replaces the default 404 answer for requests that no queued reply or route takes.
void TestServer::SetFallback(Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(handler);
}

void TestServer::ReleaseHolds() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->holdsReleased = true;
    }
    // Notified after the lock is released; waiting Hold steps recheck holdsReleased under the
    // mutex.
    impl_->changed.notify_all();
}

}  // namespace kuren::test
