#include "engine/http_response.h"

#include <algorithm>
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

// Leading decimal digits as a 64-bit number; -1 when there are none or they overflow.
int64_t LeadingNumber(std::string_view text, size_t* used = nullptr) {
    int64_t value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (INT64_MAX - 9) / 10) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    if (used != nullptr) {
        *used = i;
    }
    return i == 0 ? -1 : value;
}

// Content-Length: a number that is not one (no digits, a sign, an overflow) reads as 0.
int64_t ContentLengthValue(std::string_view value) {
    int64_t number = LeadingNumber(value);
    return number < 0 ? 0 : number;
}

// "bytes FIRST-LAST/TOTAL" -> FIRST; -1 when unreadable.
int64_t ContentRangeStart(std::string_view value) {
    if (value.size() < 6 || !EqualsNoCase(value.substr(0, 5), "bytes") ||
        (value[5] != ' ' && value[5] != '=')) {
        return -1;
    }
    value = SkipBlanks(value.substr(6));
    size_t used = 0;
    int64_t first = LeadingNumber(value, &used);
    if (first < 0 || used >= value.size() || value[used] != '-') {
        return -1;
    }
    return first;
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
    size_t lineEnd = head.find('\n');
    std::string_view statusLine = head.substr(0, lineEnd);
    size_t space = statusLine.find(' ');
    info.statusCode.clear();
    if (space != std::string_view::npos) {
        std::string_view code = statusLine.substr(space + 1, 3);
        while (!code.empty() && code.back() == '\r') {
            code.remove_suffix(1);
        }
        info.statusCode = std::string(code);
    }
    bool chunked = false;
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
        std::string_view value = SkipBlanks(line.substr(colon + 1));
        if (EqualsNoCase(name, "Content-Length")) {
            info.contentLength = ContentLengthValue(value);
        } else if (EqualsNoCase(name, "ETag")) {
            info.etag = std::string(value);
        } else if (EqualsNoCase(name, "Location")) {
            info.location = std::string(value);
        } else if (EqualsNoCase(name, "Content-Location")) {
            info.contentLocation = std::string(value);
        } else if (EqualsNoCase(name, "Content-Type")) {
            info.contentType = std::string(value);
        } else if (EqualsNoCase(name, "Content-Range")) {
            info.contentRangeStart = ContentRangeStart(value);
        } else if (EqualsNoCase(name, "Transfer-Encoding")) {
            chunked = IsChunked(value);
        }
    }
    info.chunked = chunked;
    if (chunked) {
        // The framing decides the end of a chunked body; a Content-Length beside it is void.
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
            throw TransferError("");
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
