/*
 * Checks the HTTP response parsing pieces. ParseResponseHead fills an HttpResponseInfo from a
 * complete head. FindHeadEnd locates the blank line, and IsAcceptableResponse judges a parsed
 * answer against the kind of request. CResponseHeadReader gathers a head from arbitrary pieces and
 * points at where the body begins, while CChunkedDecoder strips chunk framing. Table rows run
 * under SCOPED_TRACE so a failing row names itself, and refusals are expected as TransferError:
 * HttpError for heads, ReceiveError for chunk framing.
 */
#include "engine/http/http_response.h"
#include "engine/transfer_error_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/http/chunked_decoder.h"
#include "engine/transfer_error.h"

namespace kuren {
namespace {

TEST(HttpResponseTest, ParsesHeadFields) {
    // One row per head, with the expected status text, the Content-Length (-1 when absent or
    // voided by a chunked Transfer-Encoding) and the header values (empty when absent).
    struct Case {
        const char* name;
        const char* head;
        const char* status;
        int64_t contentLength;
        const char* etag;
        const char* location;
        const char* contentType;
    } cases[] = {
        {"usual head",
         "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\nETag: \"x-1\"\r\n"
         "Content-Type: text/html; charset=Shift_JIS\r\n\r\n",
         "200", 1234, "\"x-1\"", "", "text/html; charset=Shift_JIS"},
        {"bare LF and lower-case names",
         "HTTP/1.0 302 Found\ncontent-length: 5\nlocation: http://a/b\n\n", "302", 5, "",
         "http://a/b", ""},
        {"repeated header with the same value",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n", "200", 2, "", "", ""},
        {"leading blanks skipped, name and value", "HTTP/1.1 404 NF\r\n  ETag:   W/\"z\"\r\n\r\n",
         "404", -1, "W/\"z\"", "", ""},
        {"TAB inside an ETag kept, blanks after the value dropped",
         "HTTP/1.1 200 OK\r\nETag: \"a\tb\" \t\r\nContent-Length: 3 \r\n\r\n", "200", 3, "\"a\tb\"",
         "", ""},
        {"5 GiB", "HTTP/1.1 200 OK\r\nContent-Length: 5368709120\r\n\r\n", "200", 5368709120, "",
         "", ""},
        {"line without colon does not swallow the next",
         "HTTP/1.1 200 OK\r\nGarbage line\r\nContent-Length: 7\r\n\r\n", "200", 7, "", "", ""},
        {"chunked voids Content-Length",
         "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n", "200",
         -1, "", "", ""},
        {"short status line", "HTTP/1.1 20\r\n\r\n", "", -1, "", "", ""},
        {"no space in the status line", "garbage\r\nX: y z\r\n\r\n", "", -1, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponseInfo info;
        // rangeEnd is preset to a value no head sets, so the last check proves that parsing leaves
        // it alone.
        info.rangeEnd = 77;
        ParseResponseHead(c.head, info);
        EXPECT_EQ(info.statusCode, c.status);
        EXPECT_EQ(info.contentLength, c.contentLength);
        EXPECT_EQ(info.etag, c.etag);
        EXPECT_EQ(info.location, c.location);
        EXPECT_EQ(info.contentType, c.contentType);
        EXPECT_EQ(info.rangeEnd, 77);
    }
}

TEST(HttpResponseTest, EverySetCookieIsKeptInOrderAndOnlyForItsHead) {
    HttpResponseInfo info;
    ParseResponseHead(
        "HTTP/1.1 302 Found\r\nSet-Cookie: a=1; Path=/\r\nLocation: /x\r\n"
        "set-cookie:b=2 \r\n\r\n",
        info);
    EXPECT_EQ(info.setCookies, (std::vector<std::string>{"a=1; Path=/", "b=2"}));
    // Both spellings of the header were collected in arrival order, with the trailing blank of b=2
    // removed; a second parse into the same info must start the list afresh rather than append to
    // it.
    ParseResponseHead("HTTP/1.1 200 OK\r\n\r\n", info);
    EXPECT_TRUE(info.setCookies.empty());
}

TEST(HttpResponseTest, ContentRangeStartTotalAndChunkedFlag) {
    struct Case {
        const char* value;
        int64_t start;
        int64_t total;
    } cases[] = {
        {"bytes 100-199/200", 100, 200},
        {"bytes 4294967296-5368709119/5368709120", 4294967296, 5368709120},
        {"bytes 0-9/*", 0, -1},
        {"bytes */200", -1, -1},
        {"items 1-2/3", -1, -1},
        {"bytes=100-199/200", 100, 200},
        {"bytes 0-0", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        HttpResponseInfo info;
        // Each value is wrapped in a 206 head. -1 marks a part that could not be read: a '*'
        // total, an unsatisfied range or a unit other than bytes. A missing total still yields the
        // start.
        ParseResponseHead(std::string("HTTP/1.1 206 P\r\nContent-Range: ") + c.value + "\r\n\r\n",
                          info);
        EXPECT_EQ(info.contentRangeStart, c.start);
        EXPECT_EQ(info.contentRangeTotal, c.total);
        // A Content-Range alone never sets the chunked flag.
        EXPECT_FALSE(info.chunked);
    }
}

TEST(HttpResponseTest, StatusLineIsReadStrictly) {
    struct Case {
        const char* line;
        const char* status;
    } cases[] = {
        {"HTTP/1.1 200 OK", "200"}, {"HTTP/1.0 404", "404"},  {"HTTP/1.1 302 ", "302"},
        {"HTTP/1.1 2000 OK", ""},   {"HTTP/1.1  200 OK", ""}, {"HTTP/1.1 2x0 OK", ""},
        {"HTTP/1.1 20", ""},        {"HTTP/11 200 OK", ""},   {"HTTP/1. 200 OK", ""},
        {"http/1.1 200 OK", ""},    {"ICY 200 OK", ""},       {"HTTP/1.1\t200 OK", ""},
        {"XHTTP/1.1 200 OK", ""},   {"HTTP/1.1 +20 OK", ""},  {"HTTP/1.1 200\tOK", ""},
        {" HTTP/1.1 200 OK", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        HttpResponseInfo info;
        // A status counts only as HTTP/, a digit, a dot, a digit, one space and exactly three
        // digits, followed by the end or a space. Anything else, such as a TAB, two spaces, a sign
        // or a fourth digit, leaves the status empty.
        ParseResponseHead(std::string(c.line) + "\r\nContent-Length: 1\r\n\r\n", info);
        EXPECT_EQ(info.statusCode, c.status);
    }
}

TEST(HttpResponseTest, ContentLengthIsReadStrictly) {
    struct Case {
        const char* lines;
        int64_t length;  // -1 with bad set: refused
        bool bad;
    } cases[] = {
        {"Content-Length: 0\r\n", 0, false},
        {"Content-Length: 5368709120\r\n", 5368709120, false},
        {"Content-Length: 7\r\nContent-Length: 7\r\n", 7, false},
        {"Content-Length: 7, 7\r\n", 7, false},
        {"Content-Length: abc\r\n", -1, true},
        {"Content-Length: -5\r\n", -1, true},
        {"Content-Length: +5\r\n", -1, true},
        {"Content-Length: 0x10\r\n", -1, true},
        {"Content-Length: 12abc\r\n", -1, true},
        {"Content-Length: 1 2\r\n", -1, true},
        {"Content-Length: \r\n", -1, true},
        {"Content-Length: 99999999999999999999\r\n", -1, true},
        {"Content-Length: 9223372036854775808\r\n", -1, true},
        {"Content-Length: 1\r\nContent-Length: 2\r\n", -1, true},
        {"Content-Length: 7, 8\r\n", -1, true},
        {"Content-Length: 7,\r\n", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        HttpResponseInfo info;
        // A repeated header and a comma list both count as one length when every value agrees.
        // 9223372036854775808 is one past the int64_t maximum, so it must be refused rather than
        // wrapped.
        ParseResponseHead(std::string("HTTP/1.1 200 OK\r\n") + c.lines + "\r\n", info);
        EXPECT_EQ(info.contentLength, c.length);
        EXPECT_EQ(info.badContentLength, c.bad);
    }
}

TEST(HttpResponseTest, PartialAnswerTakesItsLengthFromContentRange) {
    struct Case {
        const char* head;
        int64_t length;
        bool bad;
    } cases[] = {
        {"HTTP/1.1 206 P\r\nContent-Range: bytes 100-199/200\r\n", 100, false},
        {"HTTP/1.1 206 P\r\nContent-Range: bytes=0-0/1\r\n", 1, false},
        {"HTTP/1.1 206 P\r\nContent-Range: bytes 100-199/200\r\nContent-Length: 100\r\n", 100,
         false},
        {"HTTP/1.1 206 P\r\nContent-Range: bytes 100-199/200\r\nContent-Length: 50\r\n", -1, true},
        {"HTTP/1.1 206 P\r\nContent-Range: bytes 199-100/200\r\n", -1, false},
        {"HTTP/1.1 206 P\r\nContent-Range: bytes */200\r\n", -1, false},
        {"HTTP/1.1 206 P\r\n", -1, false},
        // Only a 206 body is a range.
        {"HTTP/1.1 200 OK\r\nContent-Range: bytes 100-199/200\r\n", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        HttpResponseInfo info;
        // What an earlier answer of the same URL (the HEAD) left must not count for this one.
        info.contentLength = 10000;
        info.etag = "\"old\"";
        // For a 206 the length is end − start + 1 of the Content-Range, e.g. 199 − 100 + 1 = 100.
        // A Content-Length that disagrees sets badContentLength, while a reversed or unsatisfied
        // range only leaves -1. rangeEnd must survive the parse, unlike the length and the ETag.
        info.rangeEnd = 10000;
        ParseResponseHead(std::string(c.head) + "\r\n", info);
        EXPECT_EQ(info.contentLength, c.length);
        EXPECT_EQ(info.badContentLength, c.bad);
        EXPECT_EQ(info.etag, "");
        EXPECT_EQ(info.rangeEnd, 10000);
    }
}

TEST(HttpResponseTest, FindsTheEndOfTheHead) {
    // The result is the offset just past the blank line, where the body starts. 17 bytes of status
    // line, 6 of header and the final CRLF give 25; with bare LFs, 16 + 5 + 1 give 22. An
    // unfinished terminator yields npos.
    EXPECT_EQ(FindHeadEnd("HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody"), 25u);
    EXPECT_EQ(FindHeadEnd("HTTP/1.0 200 OK\nA: b\n\nbody"), 22u);
    EXPECT_EQ(FindHeadEnd("HTTP/1.0 200 OK\nA: b\n\n"), 22u);  // ends exactly at the last byte
    EXPECT_EQ(FindHeadEnd("HTTP/1.0 200 OK\r\nA: b\r\n\r"), std::string::npos);
    EXPECT_EQ(FindHeadEnd("HTTP/1.0 200 OK\r\nA: b\r\n"), std::string::npos);
    EXPECT_EQ(FindHeadEnd(""), std::string::npos);
}

TEST(HttpResponseTest, AcceptableAnswersPerKind) {
    struct Case {
        RequestKind kind;
        const char* status;
        const char* etag;
        int64_t rangeStart;
        int64_t existing;
        bool acceptable;
    } cases[] = {
        {RequestKind::PlainGet, "200", "", -1, 0, true},
        {RequestKind::PlainGet, "206", "", 0, 0, false},
        {RequestKind::PlainGet, "404", "", -1, 0, false},
        {RequestKind::PlainGet, "", "", -1, 0, false},
        {RequestKind::Head, "200", "\"e\"", -1, 100, true},
        {RequestKind::Head, "200", "", -1, 100, false},
        {RequestKind::Head, "404", "\"e\"", -1, 100, false},
        {RequestKind::RangedGet, "206", "", 100, 100, true},
        {RequestKind::RangedGet, "206", "", 0, 100, false},
        {RequestKind::RangedGet, "206", "", -1, 100, false},
        {RequestKind::RangedGet, "200", "", -1, 100, false},
        {RequestKind::RangedGet, "206", "", 4294967296, 4294967296, true},
    };
    // The rows pin the rules. A plain GET wants 200, and a HEAD wants 200 with a non-empty ETag. A
    // ranged GET wants a 206 whose Content-Range start equals the bytes already held; 4294967296
    // checks that this comparison holds past 32 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " kind " + std::to_string(static_cast<int>(c.kind)) +
                     " start " + std::to_string(c.rangeStart));
        HttpResponseInfo info;
        info.statusCode = c.status;
        info.etag = c.etag;
        info.contentRangeStart = c.rangeStart;
        EXPECT_EQ(IsAcceptableResponse(c.kind, info, c.existing), c.acceptable);
    }
}

TEST(HttpResponseTest, HeadReaderCollectsSplitHeadAndPointsAtLeftoverOnce) {
    HttpResponseInfo info;
    CResponseHeadReader reader(info);
    std::string first = "HTTP/1.1 200 OK\r\nContent-Len";
    std::string second = "gth: 10\r\n\r\nHELLO";
    EXPECT_FALSE(reader.Feed(first.data(), first.size()));
    EXPECT_FALSE(reader.headDone());
    ASSERT_TRUE(reader.Feed(second.data(), second.size()));
    EXPECT_EQ(info.statusCode, "200");
    EXPECT_EQ(info.contentLength, 10);
    ASSERT_EQ(reader.leftoverCount(), 5u);
    EXPECT_EQ(std::string(reader.leftoverStart(), reader.leftoverCount()), "HELLO");
    // The leftover is a pointer into the caller's second buffer, at its last five bytes, so it is
    // usable only while that buffer lives.
    EXPECT_EQ(reader.leftoverStart(), second.data() + second.size() - 5);
}

TEST(HttpResponseTest, HeadReaderFindsAnEndSplitInsideTheEmptyLine) {
    const char* pieces[][2] = {
        {"HTTP/1.1 200 OK\r\nA: b\r\n", "\r\nX"},
        {"HTTP/1.1 200 OK\r\nA: b\r\n\r", "\nX"},
        {"HTTP/1.1 200 OK\r\nA: b\r", "\n\r\nX"},
        {"HTTP/1.0 200 OK\nA: b\n", "\nX"},
    };
    // The terminator is split at each of its joins, plus the bare-LF form, so the reader must
    // match across the boundary between Feed calls.
    for (auto& piece : pieces) {
        SCOPED_TRACE(piece[0]);
        HttpResponseInfo info;
        CResponseHeadReader reader(info);
        EXPECT_FALSE(reader.Feed(piece[0], std::strlen(piece[0])));
        ASSERT_TRUE(reader.Feed(piece[1], std::strlen(piece[1])));
        EXPECT_EQ(info.statusCode, "200");
        ASSERT_EQ(reader.leftoverCount(), 1u);
        EXPECT_EQ(*reader.leftoverStart(), 'X');
    }
}

TEST(HttpResponseTest, HeadReaderGrowsByTheRuleAndRefusesEndlessHeads) {
    HttpResponseInfo info;
    CResponseHeadReader reader(info);
    EXPECT_EQ(reader.capacity(), 4096u);
    std::string line = "X-Filler: " + std::string(3990, 'a') + "\r\n";  // 4002 bytes
    std::string status = "HTTP/1.1 200 OK\r\n";
    ASSERT_FALSE(reader.Feed(status.data(), status.size()));
    ASSERT_FALSE(reader.Feed(line.data(), line.size()));
    // 17 + 4002 = 4019 bytes still fit the initial 4096.
    EXPECT_EQ(reader.capacity(), 4096u);
    ASSERT_FALSE(reader.Feed(line.data(), line.size()));
    // 5 × (4019 + 4002) − 4 × 4096
    EXPECT_EQ(reader.capacity(), 5u * 8021u - 4u * 4096u);
    ASSERT_TRUE(reader.Feed("\r\n", 2));
    EXPECT_EQ(info.statusCode, "200");

    HttpResponseInfo endless;
    CResponseHeadReader flood(endless);
    std::string chunk(16384, 'a');
    try {
        // This loop feeds 1,638,400 bytes with no blank line, so Feed must throw well before it
        // ends.
        for (int i = 0; i < 100; ++i) {
            flood.Feed(chunk.data(), chunk.size());
        }
        FAIL() << "an endless head was accepted";
    } catch (const TransferError& error) {
        EXPECT_EQ(error.outcome(), TransferOutcome::HttpError);
    }
}

TEST(HttpResponseTest, HeadReaderAtLeastDoublesWhenTheHeadTricklesIn) {
    HttpResponseInfo info;
    CResponseHeadReader reader(info);
    std::string filler = "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(4096, 'a');
    ASSERT_FALSE(reader.Feed(filler.data(), 4096));
    // This is one byte past the full buffer. Five times the 4097 bytes needed minus four times the
    // old 4096 gives 4101, yet the capacity must reach at least double, 8192.
    ASSERT_FALSE(reader.Feed(filler.data() + 4096, 1));
    EXPECT_EQ(reader.capacity(), 8192u);  // the rule alone would give 4101
    // The remaining 4123 − 4097 = 26 bytes of the filler arrive one at a time.
    for (size_t i = 4097; i < filler.size(); ++i) {
        ASSERT_FALSE(reader.Feed(filler.data() + i, 1));
    }
    ASSERT_TRUE(reader.Feed("\r\n\r\n", 4));
    EXPECT_EQ(info.statusCode, "200");
}

TEST(HttpResponseTest, HeadReaderLimitCountsHeadBytesNotChunks) {
    const size_t limit = CResponseHeadReader::kMaximumHeadSize;
    std::string status = "HTTP/1.1 200 OK\r\n";
    std::string filler = "X-Filler: " + std::string(200000, 'a') + "\r\n";
    std::string small(16384, 'b');

    // One large chunk grows the buffer far past the limit; small chunks after it must still be
    // refused once the head is longer than the limit.
    HttpResponseInfo info;
    CResponseHeadReader grown(info);
    ASSERT_FALSE(grown.Feed(status.data(), status.size()));
    ASSERT_FALSE(grown.Feed(filler.data(), filler.size()));
    ASSERT_GT(grown.capacity(), limit);
    // fed counts only chunks Feed accepted, because a throwing call skips the addition.
    size_t fed = status.size() + filler.size();
    bool refused = false;
    try {
        // Twice the limit only ends the loop if nothing is refused, which the check on refused
        // then reports.
        while (fed <= 2 * limit) {
            grown.Feed(small.data(), small.size());
            fed += small.size();
        }
    } catch (const TransferError& error) {
        EXPECT_EQ(error.outcome(), TransferOutcome::HttpError);
        refused = true;
    }
    EXPECT_TRUE(refused);
    // Refusal must come within one small chunk past the limit, even though the capacity was
    // already larger than the limit.
    EXPECT_LE(fed, limit + small.size());

    // A head that ends within the limit is taken even when its last chunk crosses the limit
    // with body bytes, and the whole rest of that chunk is left over.
    HttpResponseInfo taken;
    CResponseHeadReader reader(taken);
    ASSERT_FALSE(reader.Feed(status.data(), status.size()));
    ASSERT_FALSE(reader.Feed(filler.data(), filler.size()));
    std::string last = "Content-Length: 70000\r\n\r\n" + std::string(70000, 'z');
    // The head ends 25 bytes into this chunk, and the 70000 body bytes behind it stay in place as
    // the leftover.
    ASSERT_TRUE(reader.Feed(last.data(), last.size()));
    EXPECT_EQ(taken.statusCode, "200");
    EXPECT_EQ(taken.contentLength, 70000);
    EXPECT_EQ(reader.leftoverCount(), 70000u);
    EXPECT_EQ(reader.leftoverStart(), last.data() + last.size() - 70000);
}

// Feeds the pieces in order and gathers decoded bytes through the callback. Bytes a Feed call
// reports unused, such as data after the last chunk, are appended to after. done reports whether
// the zero chunk and its trailer were seen.
std::string Dechunk(const std::vector<std::string>& pieces, bool* done = nullptr,
                    std::string* after = nullptr) {
    CChunkedDecoder decoder;
    std::string out;
    for (const std::string& piece : pieces) {
        size_t used = decoder.Feed(piece.data(), piece.size(), [&](const char* data, size_t count) {
            out.append(data, count);
        });
        if (after != nullptr && used < piece.size()) {
            *after += piece.substr(used);
        }
    }
    if (done != nullptr) {
        *done = decoder.done();
    }
    return out;
}

TEST(HttpResponseTest, ChunkedDecoderRemovesFramingInAnySplit) {
    // Sizes are hex, e.g. 19 = 25 bytes for ", this is the second part". The ";name=value"
    // extension is skipped, the third chunk uses bare LFs, and the trailer after the zero chunk is
    // consumed; AFTER follows the message.
    const std::string wire =
        "5\r\nHello\r\n19;name=value\r\n, this is the second part\r\n"
        "A\n0123456789\n0\r\nTrailer: x\r\n\r\nAFTER";
    const std::string body = "Hello, this is the second part0123456789";
    // Every split point, including an empty first or second piece, must give the same body.
    // Exactly AFTER must remain unused, even when AFTER is split and the second piece goes wholly
    // unused.
    for (size_t split = 0; split <= wire.size(); ++split) {
        bool done = false;
        std::string after;
        EXPECT_EQ(Dechunk({wire.substr(0, split), wire.substr(split)}, &done, &after), body)
            << split;
        EXPECT_TRUE(done);
        EXPECT_EQ(after, "AFTER");
    }
    bool done = true;
    std::vector<std::string> bytes;
    for (char c : wire.substr(0, 30))
        bytes.emplace_back(1, c);
    // The first 30 bytes end inside the second chunk: 10 for the first chunk, 15 for the size line
    // with its extension, then 5 data bytes. The output is therefore "Hello, thi", and done stays
    // false.
    EXPECT_EQ(Dechunk(bytes, &done), "Hello, thi");
    EXPECT_FALSE(done);
}

TEST(HttpResponseTest, ChunkedDecoderRefusesBadFraming) {
    // Rows: a size that is not hex, data not followed by a line end, an empty size line, 17
    // digits, a CR followed by something other than LF, and 16 digits even though their value is
    // small.
    for (const char* wire : {"zz\r\n", "5\r\nHelloX\r\n", "\r\n", "1234567890abcdef0\r\n", "3\rX",
                             "000000000000000A\r\n"}) {
        SCOPED_TRACE(wire);
        try {
            Dechunk({wire});
            FAIL() << "accepted";
        } catch (const TransferError& error) {
            EXPECT_EQ(error.outcome(), TransferOutcome::ReceiveError);
        }
    }
}

TEST(HttpResponseTest, ChunkSizesAreHexadecimalInEitherCase) {
    const std::pair<const char*, size_t> sizes[] = {
        {"F", 15},   {"f", 15},   {"1F", 31},  {"1f", 31},  {"FF", 255},
        {"fF", 255}, {"AB", 171}, {"cd", 205}, {"E0", 224}, {"3e8", 1000},
    };
    for (const auto& [digits, size] : sizes) {
        SCOPED_TRACE(digits);
        // Letters cycle through the data so that a dropped or shifted byte changes the result.
        std::string data(size, ' ');
        for (size_t i = 0; i < size; ++i) {
            data[i] = static_cast<char>('a' + i % 26);
        }
        bool done = false;
        try {
            EXPECT_EQ(Dechunk({std::string(digits) + "\r\n" + data + "\r\n0\r\n\r\n"}, &done),
                      data);
        } catch (const TransferError& error) {
            ADD_FAILURE() << "refused: " << error.what();
        }
        EXPECT_TRUE(done);
    }
}

TEST(HttpResponseTest, ChunkSizeTakesFifteenDigitsAndNoMore) {
    bool done = false;
    // Fifteen digits, leading zeros included, are a size; a sixteenth is refused above.
    EXPECT_EQ(Dechunk({"00000000000000A\r\n0123456789\r\n0\r\n\r\n"}, &done), "0123456789");
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace kuren
