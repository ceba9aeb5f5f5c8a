#include "engine/http/http_response.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/transfer_error.h"
#include "platform/ascii.h"

namespace kuren {

namespace {

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The whole text as a decimal number; -1 when it is empty, holds anything but digits or does
// not fit in 64 bits.
int64_t DecimalNumber(std::string_view text) {
    if (text.empty()) {
        return -1;
    }
    int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) {
            return -1;
        }
        const int digit = c - '0';
        if (value > (INT64_MAX - digit) / 10) {
            return -1;
        }
        value = value * 10 + digit;
    }
    return value;
}

// One number, or a list repeating the same number ("42, 42"); -1 for anything else.
int64_t ContentLengthValue(std::string_view value) {
    int64_t result = -1;
    for (;;) {
        const size_t comma = value.find(',');
        const int64_t number = DecimalNumber(TrimSpaceTab(value.substr(0, comma)));
        if (number < 0 || (result >= 0 && number != result)) {
            return -1;
        }
        result = number;
        if (comma == std::string_view::npos) {
            return result;
        }
        value.remove_prefix(comma + 1);
    }
}

// "bytes FIRST-LAST/TOTAL" (also written "bytes=..."): FIRST, and LAST and TOTAL when
// readable; -1 for what is not.
void ReadContentRange(std::string_view value, int64_t& first, int64_t& last, int64_t& total) {
    first = -1;
    last = -1;
    total = -1;
    if (value.size() < 6 || !EqualsNoCase(value.substr(0, 5), "bytes") ||
        (value[5] != ' ' && value[5] != '=')) {
        return;
    }
    value = SkipBlanks(value.substr(6));
    const size_t dash = value.find('-');
    if (dash == std::string_view::npos) {
        return;
    }
    first = DecimalNumber(value.substr(0, dash));
    if (first >= 0) {
        const size_t slash = value.find('/', dash);
        last = DecimalNumber(value.substr(dash + 1, slash - dash - 1));
        if (slash != std::string_view::npos) {
            total = DecimalNumber(TrimSpaceTab(value.substr(slash + 1)));
        }
    }
}

// The code of "HTTP/x.y NNN", followed by a blank or the end of the line; empty when the line
// is anything else.
std::string_view StatusCodeOf(std::string_view line) {
    if (line.size() < 12 || line.substr(0, 5) != "HTTP/" || !IsDigit(line[5]) || line[6] != '.' ||
        !IsDigit(line[7]) || line[8] != ' ' || !IsDigit(line[9]) || !IsDigit(line[10]) ||
        !IsDigit(line[11]) || (line.size() > 12 && line[12] != ' ')) {
        return {};
    }
    return line.substr(9, 3);
}

// Transfer-Encoding whose final coding is "chunked".
bool IsChunked(std::string_view value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    size_t comma = value.rfind(',');
    std::string_view last =
        SkipBlanks(comma == std::string_view::npos ? value : value.substr(comma + 1));
    return EqualsNoCase(last, "chunked");
}

// Each comma-separated token of a Connection value.
void ReadConnectionTokens(std::string_view value, HttpResponseInfo& info) {
    for (;;) {
        const size_t comma = value.find(',');
        const std::string_view token = TrimSpaceTab(value.substr(0, comma));
        if (EqualsNoCase(token, "close")) {
            info.connectionClose = true;
        } else if (EqualsNoCase(token, "keep-alive")) {
            info.connectionKeepAlive = true;
        }
        if (comma == std::string_view::npos) {
            return;
        }
        value.remove_prefix(comma + 1);
    }
}

// "timeout=N" among the parameters of Keep-Alive; -1 when it is not there.
int KeepAliveTimeout(std::string_view value) {
    for (;;) {
        const size_t comma = value.find(',');
        const std::string_view parameter = TrimSpaceTab(value.substr(0, comma));
        const size_t equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            EqualsNoCase(TrimSpaceTab(parameter.substr(0, equals)), "timeout")) {
            const int64_t seconds = DecimalNumber(TrimSpaceTab(parameter.substr(equals + 1)));
            return seconds < 0 ? -1 : static_cast<int>(std::min<int64_t>(seconds, INT32_MAX));
        }
        if (comma == std::string_view::npos) {
            return -1;
        }
        value.remove_prefix(comma + 1);
    }
}

}  // namespace

size_t FindHeadEnd(std::string_view bytes, size_t from) {
    // The empty line: LF CR LF, or LF LF for heads written with bare LF line ends.
    for (size_t i = from; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\n') {
            continue;
        }
        if (bytes[i + 1] == '\n') {
            return i + 2;
        }
        if (bytes[i + 1] == '\r' && i + 2 < bytes.size() && bytes[i + 2] == '\n') {
            return i + 3;
        }
    }
    return std::string_view::npos;
}

void ParseResponseHead(std::string_view head, HttpResponseInfo& info) {
    const int64_t rangeEnd = info.rangeEnd;
    info = HttpResponseInfo{};
    info.rangeEnd = rangeEnd;
    size_t lineEnd = head.find('\n');
    std::string_view statusLine = head.substr(0, lineEnd);
    if (!statusLine.empty() && statusLine.back() == '\r') {
        statusLine.remove_suffix(1);
    }
    info.statusCode = std::string(StatusCodeOf(statusLine));
    info.http10 = statusLine.substr(0, 8) == "HTTP/1.0";
    int64_t rangeLast = -1;
    bool sawContentLength = false;
    bool sawTransferEncoding = false;
    // One header per line; a line without a colon is skipped.
    while (lineEnd != std::string_view::npos) {
        size_t start = lineEnd + 1;
        lineEnd = head.find('\n', start);
        std::string_view line = head.substr(
            start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string_view name = SkipBlanks(line.substr(0, colon));
        std::string_view value = TrimSpaceTab(line.substr(colon + 1));
        if (EqualsNoCase(name, "Content-Length")) {
            sawContentLength = true;
            const int64_t length = ContentLengthValue(value);
            if (length < 0 || (info.contentLength >= 0 && length != info.contentLength)) {
                info.badContentLength = true;
            } else {
                info.contentLength = length;
            }
        } else if (EqualsNoCase(name, "ETag")) {
            info.etag = std::string(value);
        } else if (EqualsNoCase(name, "Location")) {
            info.location = std::string(value);
        } else if (EqualsNoCase(name, "Content-Location")) {
            info.contentLocation = std::string(value);
        } else if (EqualsNoCase(name, "Content-Type")) {
            info.contentType = std::string(value);
        } else if (EqualsNoCase(name, "Content-Disposition")) {
            if (!info.contentDisposition.empty()) {
                info.contentDisposition += ", ";
            }
            info.contentDisposition += value;
        } else if (EqualsNoCase(name, "Content-Range")) {
            ReadContentRange(value, info.contentRangeStart, rangeLast, info.contentRangeTotal);
        } else if (EqualsNoCase(name, "Transfer-Encoding")) {
            sawTransferEncoding = true;
            info.chunked = IsChunked(value);
        } else if (EqualsNoCase(name, "Connection")) {
            ReadConnectionTokens(value, info);
        } else if (EqualsNoCase(name, "Keep-Alive")) {
            info.keepAliveTimeoutSeconds = KeepAliveTimeout(value);
        } else if (EqualsNoCase(name, "Retry-After")) {
            info.retryAfter = std::string(value);
        } else if (EqualsNoCase(name, "Set-Cookie")) {
            info.setCookies.emplace_back(value);
        }
    }
    info.lengthWithChunked = sawContentLength && sawTransferEncoding;
    if (info.chunked) {
        // The framing decides the end of a chunked body; a Content-Length beside it is void.
        info.contentLength = -1;
    } else if (info.statusCode == "206" && info.contentRangeStart >= 0 &&
               rangeLast >= info.contentRangeStart) {
        const int64_t span = rangeLast - info.contentRangeStart + 1;
        if (info.contentLength < 0) {
            info.contentLength = span;
        } else if (info.contentLength != span) {
            info.badContentLength = true;
        }
    }
    if (info.badContentLength) {
        info.contentLength = -1;
    }
}

bool IsAcceptableResponse(RequestKind kind, const HttpResponseInfo& info, int64_t existingSize) {
    switch (kind) {
        case RequestKind::PlainGet:
            return info.statusCode == "200";
        case RequestKind::RangedGet:
            // Bytes that do not continue the file where it ends must never be appended.
            return info.statusCode == "206" && info.contentRangeStart == existingSize;
        case RequestKind::Head:
            return info.statusCode == "200" && !info.etag.empty();
    }
    return false;
}

bool IsInterimResponse(const HttpResponseInfo& info) {
    // 101 would switch protocols, which is never asked for: it is a final (unacceptable) answer.
    return info.statusCode.size() == 3 && info.statusCode[0] == '1' && info.statusCode != "101";
}

CResponseHeadReader::CResponseHeadReader(HttpResponseInfo& info)
    : info_(info), buffer_(new char[kInitialCapacity]), capacity_(kInitialCapacity) {}

bool CResponseHeadReader::Feed(const char* chunk, size_t count) {
    if (headDone_) {
        return true;
    }
    // Bytes past the limit cannot be head; they may still be body after an end before it. The
    // limit holds for the length, whatever the capacity has grown to.
    size_t room = kMaximumHeadSize - length_;
    size_t take = count < room ? count : room;
    if (length_ + take > capacity_) {
        // The rule alone grows by a few bytes when a head trickles in byte by byte, copying the
        // whole buffer each time; doubling at least keeps that linear.
        size_t grown = std::max(5 * (length_ + take) - 4 * capacity_, 2 * capacity_);
        std::unique_ptr<char[]> bigger(new char[grown]);
        std::memcpy(bigger.get(), buffer_.get(), length_);
        buffer_ = std::move(bigger);
        capacity_ = grown;
    }
    std::memcpy(buffer_.get() + length_, chunk, take);
    // Earlier bytes were searched already; only an end that reaches into the new ones is new.
    size_t from = length_ >= 2 ? length_ - 2 : 0;
    size_t before = length_;
    length_ += take;
    size_t end = FindHeadEnd(std::string_view(buffer_.get(), length_), from);
    if (end == std::string_view::npos) {
        if (take < count) {
            Release();
            throw TransferError(TransferOutcome::HttpError);
        }
        return false;
    }
    leftoverStart_ = chunk + (end - before);
    leftoverCount_ = count - (end - before);
    headDone_ = true;
    ParseResponseHead(std::string_view(buffer_.get(), end), info_);
    return true;
}

void CResponseHeadReader::Release() {
    buffer_.reset();
    capacity_ = 0;
    length_ = 0;
}

}  // namespace kuren
