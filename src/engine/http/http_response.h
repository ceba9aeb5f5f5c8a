#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http/request_kind.h"

namespace kuren {

// What the response head said, one per connection; Reset() at the start of every URL.
struct HttpResponseInfo {
    int64_t contentLength = -1;   // Content-Length; -1 when absent (or the body is chunked)
    int64_t rangeEnd = -1;        // Content-Length learned by the HEAD exchange of this URL
    std::string statusCode;       // three characters after the first space; empty: no head
    std::string location;         // Location
    std::string etag;             // ETag, exactly as received (quotes included)
    std::string contentLocation;  // Content-Location
    std::string contentType;      // Content-Type, parameters included
    // Content-Disposition; a repeated header is joined with ", ", which no file name survives.
    std::string contentDisposition;
    int64_t contentRangeStart = -1;  // first byte position of Content-Range; -1 when absent
    int64_t contentRangeTotal = -1;  // the length after its "/"; -1 when absent or "*"
    bool chunked = false;            // Transfer-Encoding ends with "chunked"
    // Content-Length was there but not one decimal number (a sign, hex, conflicting values, an
    // overflow), or disagreed with Content-Range: the body's end cannot be trusted.
    bool badContentLength = false;
    // What the head says about the connection after it.
    bool http10 = false;                  // the status line is "HTTP/1.0"
    bool connectionClose = false;         // Connection: close
    bool connectionKeepAlive = false;     // Connection: keep-alive
    bool lengthWithChunked = false;       // Transfer-Encoding and Content-Length both there
    int keepAliveTimeoutSeconds = -1;     // Keep-Alive: timeout=N; -1 when not given
    std::string retryAfter;               // Retry-After, as received
    std::vector<std::string> setCookies;  // Set-Cookie values, in the order received

    void Reset() { *this = HttpResponseInfo{}; }
    // The server lets the connection carry another request once this answer has ended.
    bool AllowsReuse() const {
        return !connectionClose && !lengthWithChunked && (!http10 || connectionKeepAlive);
    }
};

// Position just past the end of a response head within bytes (the empty line, CR LF or bare
// LF line ends), or npos while incomplete. Searching starts at `from`.
size_t FindHeadEnd(std::string_view bytes, size_t from = 0);

// Parses a complete head (status line and header lines) into info. Every field but rangeEnd is
// set from this head alone (what an earlier answer said does not carry over). statusCode stays
// empty unless the status line is "HTTP/x.y", a blank and exactly three digits. A 206 without
// Content-Length takes its length from Content-Range. Pure; never fails.
void ParseResponseHead(std::string_view head, HttpResponseInfo& info);

// Whether a parsed head is the answer the request kind needs: 206 starting at existingSize
// for a ranged GET, 200 otherwise; a HEAD answer must also carry an ETag.
bool IsAcceptableResponse(RequestKind kind, const HttpResponseInfo& info, int64_t existingSize);

// An interim answer (100 Continue, 103 Early Hints, ...): the final answer follows it.
bool IsInterimResponse(const HttpResponseInfo& info);

// Collects the head of one exchange from received chunks. Bytes of the body that arrive in
// the chunk that ends the head are pointed to (inside that chunk) by leftoverStart(), once.
class CResponseHeadReader {
  public:
    static constexpr size_t kInitialCapacity = 4096;
    // A head longer than this is not a head: the answer is refused.
    static constexpr size_t kMaximumHeadSize = 256 * 1024;

    explicit CResponseHeadReader(HttpResponseInfo& info);

    // Appends one chunk. Returns true when the head is complete and parsed into info.
    // Throws TransferError(HttpError) when the head exceeds kMaximumHeadSize.
    bool Feed(const char* chunk, size_t count);

    bool headDone() const { return headDone_; }
    size_t leftoverCount() const { return leftoverCount_; }
    const char* leftoverStart() const { return leftoverStart_; }
    size_t capacity() const { return capacity_; }
    size_t length() const { return length_; }
    // Frees the head buffer once the head is dealt with.
    void Release();

  private:
    HttpResponseInfo& info_;
    bool headDone_ = false;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    size_t length_ = 0;
    size_t leftoverCount_ = 0;
    const char* leftoverStart_ = nullptr;
};

}  // namespace kuren
