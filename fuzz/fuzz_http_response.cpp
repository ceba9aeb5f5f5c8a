// Feeds arbitrary responses to the head reader and the chunked decoder, each once whole and once
// in random-sized pieces, and checks that the split never changes the result.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http/chunked_decoder.h"
#include "engine/http/http_response.h"
#include "engine/transfer_error.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool SameInfo(const kuren::HttpResponseInfo& a, const kuren::HttpResponseInfo& b) {
    return a.contentLength == b.contentLength && a.rangeEnd == b.rangeEnd &&
           a.statusCode == b.statusCode && a.location == b.location && a.etag == b.etag &&
           a.contentLocation == b.contentLocation && a.contentType == b.contentType &&
           a.contentDisposition == b.contentDisposition &&
           a.contentRangeStart == b.contentRangeStart && a.chunked == b.chunked &&
           a.badContentLength == b.badContentLength;
}

// Piece sizes taken from the front of the input, used round-robin.
std::vector<size_t> PieceSizes(FuzzedDataProvider& provider) {
    std::vector<size_t> sizes;
    size_t count = provider.ConsumeIntegralInRange<size_t>(1, 8);
    for (size_t i = 0; i < count; ++i) {
        sizes.push_back(provider.ConsumeIntegralInRange<size_t>(1, 700));
    }
    return sizes;
}

struct HeadResult {
    bool done = false;
    bool refused = false;
    std::string leftover;
    size_t used = 0;  // bytes of the input given to the reader
    kuren::HttpResponseInfo info;
};

HeadResult ReadHead(std::string_view bytes, const std::vector<size_t>& sizes) {
    HeadResult result;
    // Copied piece by piece, so that the sanitizer sees a read past the piece the reader got.
    kuren::CResponseHeadReader reader(result.info);
    size_t pos = 0;
    size_t next = 0;
    try {
        while (pos < bytes.size()) {
            size_t take = std::min(sizes[next++ % sizes.size()], bytes.size() - pos);
            std::vector<char> piece(bytes.begin() + pos, bytes.begin() + pos + take);
            pos += take;
            if (reader.Feed(piece.data(), piece.size())) {
                Check(reader.leftoverCount() <= piece.size());
                Check(reader.leftoverStart() + reader.leftoverCount() == piece.data() + take);
                result.done = true;
                result.leftover.assign(reader.leftoverStart(), reader.leftoverCount());
                break;
            }
            Check(reader.length() == pos);
            Check(reader.length() <= reader.capacity());
        }
    } catch (const kuren::TransferError& error) {
        Check(error.outcome() == kuren::TransferOutcome::HttpError);
        Check(pos > kuren::CResponseHeadReader::kMaximumHeadSize);
        result.refused = true;
    }
    result.used = pos;
    reader.Release();
    return result;
}

struct BodyResult {
    bool failed = false;
    bool done = false;
    size_t consumed = 0;
    std::string body;
};

BodyResult DecodeBody(std::string_view bytes, const std::vector<size_t>& sizes) {
    BodyResult result;
    kuren::CChunkedDecoder decoder;
    size_t pos = 0;
    size_t next = 0;
    try {
        while (pos < bytes.size() && !decoder.done()) {
            size_t take = std::min(sizes[next++ % sizes.size()], bytes.size() - pos);
            std::vector<char> piece(bytes.begin() + pos, bytes.begin() + pos + take);
            size_t used = decoder.Feed(piece.data(), piece.size(), [&](const char* data, size_t n) {
                Check(data >= piece.data() && data + n <= piece.data() + piece.size());
                result.body.append(data, n);
            });
            Check(used <= take);
            Check(used == take || decoder.done());
            pos += used;
        }
    } catch (const kuren::TransferError& error) {
        Check(error.outcome() == kuren::TransferOutcome::ReceiveError);
        result.failed = true;
    }
    result.done = decoder.done();
    result.consumed = pos;
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    std::vector<size_t> sizes = PieceSizes(provider);
    bool oversized = provider.ConsumeIntegralInRange<int>(0, 7) == 0;
    std::string bytes = provider.ConsumeRemainingBytesAsString();

    // A head without its end grows the buffer up to the limit; repeat the input to reach it.
    std::string head = bytes;
    if (oversized && !head.empty() && kuren::FindHeadEnd(head) == std::string::npos) {
        while (head.size() <= kuren::CResponseHeadReader::kMaximumHeadSize) {
            head += bytes;
        }
    }

    size_t end = kuren::FindHeadEnd(head);
    HeadResult whole = ReadHead(head, {head.size() + 1});
    // Small pieces over a head near the limit make the buffer grow a few bytes at a time,
    // copying it each time: larger pieces keep the run quick.
    std::vector<size_t> headSizes = sizes;
    if (head.size() != bytes.size()) {
        for (size_t& piece : headSizes) {
            piece *= 64;
        }
    }
    HeadResult pieces = ReadHead(head, headSizes);
    for (const HeadResult* result : {&whole, &pieces}) {
        if (end == std::string::npos || end > kuren::CResponseHeadReader::kMaximumHeadSize) {
            Check(!result->done);
            Check(result->refused == (head.size() > kuren::CResponseHeadReader::kMaximumHeadSize));
            continue;
        }
        // A head within the limit is taken however much body its last chunk carries.
        Check(result->done && !result->refused);
        Check(result->leftover == std::string_view(head).substr(end, result->used - end));
        kuren::HttpResponseInfo direct;
        kuren::ParseResponseHead(std::string_view(head).substr(0, end), direct);
        Check(SameInfo(direct, result->info));
        Check(direct.chunked ? direct.contentLength == -1 : direct.contentLength >= -1);
    }

    // The body after the head, or the whole input when it holds no head.
    std::string_view body =
        end == std::string::npos ? std::string_view(bytes) : std::string_view(head).substr(end);
    if (body.size() > bytes.size()) {
        body = body.substr(0, bytes.size());
    }
    BodyResult one = DecodeBody(body, {body.size() + 1});
    BodyResult split = DecodeBody(body, sizes);
    Check(one.failed == split.failed);
    Check(one.done == split.done);
    // Data before a framing fault has been handed on either way.
    Check(one.body == split.body);
    Check(one.body.size() <= body.size());
    if (!one.failed) {
        Check(one.consumed == split.consumed);
    }
    return 0;
}
