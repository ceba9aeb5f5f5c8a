/*
 * Serves a numbered gallery as a test-server handler. A path maps back to its number only when it
 * matches the prefix, the zero-filled digits and the suffix exactly. The gallery's flags then
 * choose the answer: 405, 403, a body of 1000 + n pattern bytes, a soft HTML page, or 404. HEAD,
 * single-byte-range and ignored-range variants each shape that answer differently.
 */
#include "test_range_gallery.h"

#include <cstdio>
#include <string_view>

namespace kuren::test {

namespace {

constexpr std::string_view kSoftPage = "<html><body>Sorry, not here.</body></html>";
// The Content-Length announced by a GET when rangeIgnored is set, far more than the ten bytes
// actually sent.
constexpr int64_t kIgnoredRangeLength = 10'000'000;

// The number a path names in the gallery's pattern; -1 when it names none.
int64_t NumberOf(const RangeGallery& gallery, std::string_view path) {
    if (path.size() <= gallery.prefix.size() + gallery.suffix.size() ||
        path.substr(0, gallery.prefix.size()) != gallery.prefix ||
        path.substr(path.size() - gallery.suffix.size()) != gallery.suffix) {
        return -1;
    }
    const std::string_view digits = path.substr(
        gallery.prefix.size(), path.size() - gallery.prefix.size() - gallery.suffix.size());
    // Eighteen digits keep n * 10 + 9 inside int64_t.
    if (digits.size() > 18) {
        return -1;
    }
    int64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + (c - '0');
    }
    // The round trip rejects other zero-filling: "/p1.jpg" parses to 1, but PathOf(1) is
    // "/p001.jpg", so the result is -1.
    return gallery.PathOf(n) == path ? n : -1;
}

}  // namespace

std::string RangeGallery::PathOf(int64_t n) const {
    char number[32];
    std::snprintf(number, sizeof number, "%0*lld", digits, static_cast<long long>(n));
    return prefix + number + suffix;
}

Handler RangeGallery::AsHandler() const {
    // The lambda holds its own copy, so the handler still works after this gallery is gone.
    const RangeGallery gallery = *this;
    return [gallery](const ReceivedRequest& request) {
        const bool head = request.method == "HEAD";
        if (head && gallery.headRefused) {
            return Reply::Status(405, "", "Allow: GET\r\n");
        }
        const int64_t n = NumberOf(gallery, request.path);
        if (n >= 0 && n == gallery.forbidden) {
            return Reply::Status(403, "forbidden");
        }
        std::string type = "image/jpeg";
        std::string body;
        if (n >= gallery.first && n <= gallery.last) {
            // Number 5 gets 1005 pattern bytes starting at offset 0.
            body = PatternText(0, static_cast<size_t>(1000 + n));
        } else if (gallery.softNotFound) {
            type = "text/html";
            body = std::string(kSoftPage);
        } else {
            return Reply::Status(404, head ? "" : "not found");
        }
        const std::string length = std::to_string(body.size());
        if (head) {
            return Reply::Status(
                200, "", "Content-Type: " + type + "\r\nContent-Length: " + length + "\r\n");
        }
        if (gallery.rangeIgnored) {
            // Only ten bytes go out; Hold then keeps the connection open until ReleaseHolds or the
            // server's end.
            return Reply::Status(200, body.substr(0, 10),
                                 "Content-Type: " + type + "\r\nContent-Length: " +
                                     std::to_string(kIgnoredRangeLength) + "\r\n")
                .Hold();
        }
        // Only this exact header value gets 206; any other Range value gets the whole body with
        // 200.
        if (request.Header("Range") == "bytes=0-0") {
            return Reply::Status(
                206, body.substr(0, 1),
                "Content-Type: " + type + "\r\nContent-Range: bytes 0-0/" + length + "\r\n");
        }
        return Reply::Status(200, body, "Content-Type: " + type + "\r\n");
    };
}

}  // namespace kuren::test
