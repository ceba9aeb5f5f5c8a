// What the loopback test server records: each request as received, the connections, and the
// waits on them.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_server_impl.h"

namespace kuren::test {

namespace server_detail {

// Compares bytes one by one, folding only ASCII A to Z to lower case, so "Content-Length" equals
// "content-length". Every other byte, including bytes of multi-byte UTF-8 characters, must match
// exactly. Different lengths return false at once.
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

// Strips spaces and tabs at both ends and also a trailing '\r', so a line cut at '\n' loses its
// CR. A '\r' at the front is kept.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Keeps the raw bytes and splits the first line at its first two spaces. For example, "GET /a
// HTTP/1.1" gives method "GET", target "/a" and version "HTTP/1.1". A first line with no space
// leaves all three empty.
ReceivedRequest ParseRequest(std::string raw) {
    ReceivedRequest request;
    request.raw = std::move(raw);
    std::string_view text = request.raw;
    size_t lineEnd = text.find('\n');
    std::string_view line = Trim(text.substr(0, lineEnd));
    size_t sp1 = line.find(' ');
    // With a single space the target runs to the end of the line and the version stays empty.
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

}  // namespace server_detail

using server_detail::EqualNoCase;

// Returns the first match only. An absent header and a header with an empty value both give "",
// and HasHeader tells the two apart.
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

// Returns a copy taken under the mutex, so the test can inspect it while server threads go on
// appending.
std::vector<ReceivedRequest> TestServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

ReceivedRequest TestServer::Request(size_t index) const {
    std::lock_guard lock(impl_->mutex);
    // An index past the end yields a default ReceivedRequest instead of throwing.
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

// wait_for with a predicate rechecks the count each time `changed` is notified. It returns true
// once the count reaches n, which is at once for n of 0, and false if the count is still short
// when the timeout passes.
bool TestServer::WaitForRequests(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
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

}  // namespace kuren::test
