/*
 * Runs the HTTP exchange routine against a local test server and checks four things: the bytes it
 * sends, what it records in the response info, what reaches the body sink, and which transfer
 * error text it throws. ExchangeRun bundles one connection with its settings, its response and a
 * recording sink. It connects, calls Exchange once, turns any TransferError into its text and
 * closes. Response fields filled in before a run stand for what an earlier HEAD learned. The
 * thrown text "(none)" means nothing was thrown, and refusals are expected to read "refused".
 */
#include "engine/http/http_exchange.h"
#include "engine/http/route.h"
#include "engine/transfer_error_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "engine/transfer_error.h"
#include "support/test_server.h"

namespace kuren {
namespace {

using test::Reply;
using test::Resource;
using test::TestServer;

// Keeps each StartProgress call as an (existing size, content length) pair and appends every body
// piece. WriteBody fails the test unless exactly one start came before it, so a body written
// before the start, or after a second start, is caught.
struct RecordingSink : IBodySink {
    std::vector<std::pair<int64_t, int64_t>> starts;
    std::string body;
    size_t writes = 0;

    void StartProgress(int64_t existingSize, int64_t contentLength) override {
        starts.emplace_back(existingSize, contentLength);
    }
    void WriteBody(const char* data, size_t count) override {
        EXPECT_EQ(starts.size(), 1u) << "body before the progress start";
        body.append(data, count);
        ++writes;
    }
};

// One exchange against the test server, the way the worker runs it.
struct ExchangeRun {
    // A reference, so the server must outlive the run; each run reads its port and host text from
    // it.
    TestServer& server;
    std::string path = "/f";
    int64_t existingSize = 0;
    CAppSettings settings;
    // Declared before connection so it is constructed first; the connection is built around this
    // flag.
    std::atomic<bool> cancel{false};
    CConnection connection{cancel};
    HttpResponseInfo response;
    RecordingSink sink;
    // Starts as "(none)" so a run that throws nothing compares equal to that text.
    std::string thrown = "(none)";

    explicit ExchangeRun(TestServer& s) : server(s) { settings.timeoutSeconds = 5; }

    // Connects to the loopback address while the request's Host carries server.hostPort(). The
    // result starts as Ended, so a run that throws also returns Ended and the test reads the error
    // from thrown instead. The connection is closed whether or not Exchange threw, so every run
    // uses one fresh connection.
    ExchangeResult Run(RequestKind kind) {
        std::string host = server.hostPort();
        connection.Connect("127.0.0.1", server.port(), settings.timeoutSeconds);
        ExchangeResult result = ExchangeResult::Ended;
        try {
            result = Exchange(kind, CRequestJob{host, path, ""}, existingSize, settings, connection,
                              response, sink);
        } catch (const TransferError& error) {
            thrown = testing::ThrownText(error);
        }
        connection.Close();
        return result;
    }
};

// The expected progress start is (0, 50000), taken from Content-Length, and it comes before the
// ten body bytes that arrived in the same piece as the head.
TEST(HttpExchangeTest, PlainGetDeliversBodyIncludingBytesThatCameWithTheHead) {
    TestServer server;
    const std::string body = test::PatternText(0, 50000);
    // The head and the first body bytes in one piece, the rest later.
    server.Enqueue(
        Reply::Raw("HTTP/1.0 200 OK\nContent-Length: 50000\nContent-Type: image/png\n\n" +
                   body.substr(0, 10))
            .Pause(50)
            .Send(body.substr(10)));
    // The reply head uses bare LF line ends, and its length and content type are still read from
    // it.
    ExchangeRun run(server);
    run.settings.keepAlive = false;  // the classic request bytes
    EXPECT_EQ(run.Run(RequestKind::PlainGet), ExchangeResult::Ended);
    EXPECT_EQ(run.thrown, "(none)");
    EXPECT_EQ(run.sink.body, body);
    ASSERT_EQ(run.sink.starts.size(), 1u);
    EXPECT_EQ(run.sink.starts[0], (std::pair<int64_t, int64_t>{0, 50000}));
    EXPECT_EQ(run.response.contentType, "image/png");
    ASSERT_TRUE(server.WaitForRequests(1));
    // With keepAlive off the request is HTTP/1.0 and carries only User-Agent and Host, each line
    // ended by CR LF.
    EXPECT_EQ(server.Request(0).raw, "GET /f HTTP/1.0\r\nUser-Agent: KUREN/1.7 (Kuren)\r\nHost: " +
                                         server.hostPort() + "\r\n\r\n");
}

// The head is not parsed until its blank line has arrived, even though it comes in two receives;
// the length 4 is read only after both are joined.
TEST(HttpExchangeTest, HeadSplitOverTwoReceivesIsCollected) {
    TestServer server;
    server.Enqueue(
        Reply::SplitHead("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", 20, 100, "body"));
    ExchangeRun run(server);
    EXPECT_EQ(run.Run(RequestKind::PlainGet), ExchangeResult::Ended);
    EXPECT_EQ(run.sink.body, "body");
    EXPECT_EQ(run.response.contentLength, 4);
}

// The existing size of 4096 is larger than the 3000-byte resource, and the HEAD still ends
// normally. rangeEnd records the total length, and no progress start happens because a HEAD
// carries no body.
TEST(HttpExchangeTest, HeadWithETagLearnsTheLengthAndStopsReading) {
    TestServer server;
    server.Serve("/f", Resource::Generated(3000, "\"v1\""));
    ExchangeRun run(server);
    run.existingSize = 4096;
    EXPECT_EQ(run.Run(RequestKind::Head), ExchangeResult::Ended);
    EXPECT_EQ(run.thrown, "(none)");
    EXPECT_EQ(run.response.etag, "\"v1\"");
    EXPECT_EQ(run.response.rangeEnd, 3000);
    EXPECT_TRUE(run.sink.starts.empty());
    EXPECT_EQ(server.Request(0).method, "HEAD");
}

// Four servers: one honest, two that start the range 100 bytes too early or too late, and one that
// ignores Range and answers 200. Only the honest continuation reaches the sink; every other case
// throws "refused" before any progress start.
TEST(HttpExchangeTest, RangedGetAppendsOnlyAnHonestContinuation) {
    TestServer server;
    Resource honest = Resource::Generated(10000, "\"v1\"");
    Resource earlier = honest;
    earlier.rangeStartShift = -100;
    Resource later = honest;
    later.rangeStartShift = 100;
    Resource noRanges = honest;
    noRanges.honourRanges = false;
    server.Serve("/honest", honest);
    server.Serve("/earlier", earlier);
    server.Serve("/later", later);
    server.Serve("/noranges", noRanges);
    struct Case {
        const char* path;
        int64_t existingSize;  // where the range starts
        const char* thrown;
        const char* status;
    } cases[] = {
        {"/honest", 4096, "(none)", "206"},
        {"/earlier", 4096, "refused", "206"},
        {"/later", 4096, "refused", "206"},
        // From the first byte there is nothing before the range to compare.
        {"/later", 0, "refused", "206"},
        {"/noranges", 4096, "refused", "200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " from " + std::to_string(c.existingSize));
        ExchangeRun run(server);
        run.path = c.path;
        run.existingSize = c.existingSize;
        // Seeded as a prior HEAD would leave them, so the request carries If-Range and a bounded
        // Range.
        run.response.etag = "\"v1\"";
        run.response.rangeEnd = 10000;
        EXPECT_EQ(run.Run(RequestKind::RangedGet), ExchangeResult::Ended);
        EXPECT_EQ(run.thrown, c.thrown);
        EXPECT_EQ(run.response.statusCode, c.status);
        if (std::string(c.thrown) == "(none)") {
            // The appended body starts at the existing size. For 4096 the start is (4096, 5904),
            // because 10000 - 4096 = 5904.
            EXPECT_EQ(run.sink.body, test::PatternText(c.existingSize, 10000 - c.existingSize));
            ASSERT_EQ(run.sink.starts.size(), 1u);
            EXPECT_EQ(run.sink.starts[0],
                      (std::pair<int64_t, int64_t>{c.existingSize, 10000 - c.existingSize}));
        } else {
            EXPECT_TRUE(run.sink.starts.empty());
            EXPECT_TRUE(run.sink.body.empty());
        }
    }
    // Requests are numbered in loop order. Request 0 is /honest from 4096, and its Range ends at
    // rangeEnd - 1 = 9999. Request 3 is /later from byte 0, so its range is bytes=0-9999.
    EXPECT_EQ(server.Request(0).Header("Range"), "bytes=4096-9999");
    EXPECT_EQ(server.Request(0).Header("If-Range"), "\"v1\"");
    EXPECT_EQ(server.Request(3).Header("Range"), "bytes=0-9999");
}

// The answers here are a 404, a HEAD without an ETag, a status line with four digits and one
// without an HTTP version. All are refused. statusCode keeps a code only when the status line
// could be parsed, so the last two leave it empty.
TEST(HttpExchangeTest, UnacceptableAnswersThrowTheEmptyText) {
    TestServer server;
    server.Route("/404", Reply::Status(404, "missing"));
    server.Serve("/noetag", Resource::Generated(100));
    // Four digits are no status code, whatever the first three say.
    server.Route("/fourdigits", Reply::Raw("HTTP/1.1 2000 OK\r\nContent-Length: 5\r\n\r\nhello"));
    server.Route("/noversion", Reply::Raw("ICY 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    struct Case {
        const char* path;
        RequestKind kind;
        const char* status;
    } cases[] = {
        {"/404", RequestKind::PlainGet, "404"},
        {"/noetag", RequestKind::Head, "200"},
        {"/fourdigits", RequestKind::PlainGet, ""},
        {"/noversion", RequestKind::PlainGet, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ExchangeRun run(server);
        run.path = c.path;
        run.Run(c.kind);
        EXPECT_EQ(run.thrown, "refused");
        EXPECT_EQ(run.response.statusCode, c.status);
        EXPECT_TRUE(run.sink.body.empty());
    }
}

// A chunked body of 200000 bytes arrives with its chunk sizes and CR LF framing removed. The
// progress length is -1 because a chunked answer announces no total.
TEST(HttpExchangeTest, ChunkedBodyReachesTheSinkWithoutFraming) {
    TestServer server;
    Resource chunked = Resource::Generated(200000);
    chunked.chunked = true;
    server.Serve("/f", chunked);
    // A server that keeps the connection after the last chunk: the exchange still ends.
    server.Route("/kept", Reply::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                     "3\r\nabc\r\n0\r\n\r\n")
                              .Silence());
    ExchangeRun run(server);
    EXPECT_EQ(run.Run(RequestKind::PlainGet), ExchangeResult::Ended);
    EXPECT_EQ(run.thrown, "(none)");
    EXPECT_EQ(run.sink.body, test::PatternText(0, 200000));
    ASSERT_EQ(run.sink.starts.size(), 1u);
    EXPECT_EQ(run.sink.starts[0], (std::pair<int64_t, int64_t>{0, -1}));

    // The same chunked resource cut after 5000 bytes throws "受信ｴﾗｰ", yet the 5000 bytes already
    // decoded stay in the sink.
    Resource cut = chunked;
    cut.cutAfter = 5000;
    server.Serve("/cut", cut);
    ExchangeRun truncated(server);
    truncated.path = "/cut";
    truncated.Run(RequestKind::PlainGet);
    EXPECT_EQ(truncated.thrown, "受信ｴﾗｰ");
    EXPECT_EQ(truncated.sink.body, test::PatternText(0, 5000));

    // The zero-size chunk alone ends the body: the server stays silent afterwards, and a wait for
    // it to close would time out.
    ExchangeRun kept(server);
    kept.path = "/kept";
    kept.settings.timeoutSeconds = 30;  // a wait for the close would show as "ﾀｲﾑｱｳﾄ"
    EXPECT_EQ(kept.Run(RequestKind::PlainGet), ExchangeResult::Ended);
    EXPECT_EQ(kept.thrown, "(none)");
    EXPECT_EQ(kept.sink.body, "abc");
}

// Ways an answer can stop early, each with its own outcome. A plain close ends normally; a reset
// counts as a drop; an unfinished head leaves the response empty; silence times out.
TEST(HttpExchangeTest, DropsAndEarlyCloses) {
    TestServer server;
    Resource cut = Resource::Generated(100000);
    cut.cutAfter = 30000;
    server.Serve("/half", cut);
    Resource reset = cut;
    reset.resetAfterCut = true;
    server.Serve("/reset", reset);
    server.Route("/nohead", Reply::Raw("HTTP/1.1 200 OK\r\nContent-"));
    server.Route("/silent", Reply().Silence());

    ExchangeRun half(server);
    half.path = "/half";
    // A close after 30000 of 100000 bytes still returns Ended without a throw. contentLength keeps
    // the announced 100000, so the shortfall stays visible.
    EXPECT_EQ(half.Run(RequestKind::PlainGet), ExchangeResult::Ended);
    EXPECT_EQ(half.sink.body, test::PatternText(0, 30000));
    EXPECT_EQ(half.response.contentLength, 100000);

    ExchangeRun dropped(server);
    dropped.path = "/reset";
    // The same cut followed by a connection reset is reported as PeerDropped, not thrown.
    EXPECT_EQ(dropped.Run(RequestKind::PlainGet), ExchangeResult::PeerDropped);
    EXPECT_EQ(dropped.thrown, "(none)");

    ExchangeRun noHead(server);
    noHead.path = "/nohead";
    // The head stops mid-line and the server closes: no status is recorded and nothing is started,
    // yet the exchange returns Ended without throwing.
    EXPECT_EQ(noHead.Run(RequestKind::PlainGet), ExchangeResult::Ended);
    EXPECT_EQ(noHead.thrown, "(none)");
    EXPECT_EQ(noHead.response.statusCode, "");
    EXPECT_TRUE(noHead.sink.starts.empty());

    // A HEAD answered by a reset is a drop like any other.
    server.Route("/headreset", Reply().Reset());
    ExchangeRun headDropped(server);
    headDropped.path = "/headreset";
    headDropped.existingSize = 4096;
    EXPECT_EQ(headDropped.Run(RequestKind::Head), ExchangeResult::PeerDropped);
    EXPECT_EQ(headDropped.thrown, "(none)");
    // rangeEnd stays at its unset value -1 because the HEAD learned nothing.
    EXPECT_EQ(headDropped.response.rangeEnd, -1);

    ExchangeRun silent(server);
    silent.path = "/silent";
    // One second of silence is enough to give "ﾀｲﾑｱｳﾄ".
    silent.settings.timeoutSeconds = 1;
    silent.Run(RequestKind::PlainGet);
    EXPECT_EQ(silent.thrown, "ﾀｲﾑｱｳﾄ");
}

// ChooseRoute turns the proxy settings into the proxy's host and port to connect to, plus an
// absolute-form request target. The Host line keeps the origin's port 8080 even though the socket
// goes to the proxy.
TEST(HttpExchangeTest, ProxyReceivesTheAbsoluteFormRequestLine) {
    TestServer proxy;
    proxy.Route("/f", Reply::Status(200, "via proxy"));
    CAppSettings settings;
    settings.keepAlive = false;  // the classic request bytes
    settings.envFlags = EnvUseProxy;
    settings.proxyName = "127.0.0.1";
    settings.proxyPort = proxy.port();
    CUrlParts parts = CUrlParts::Split("http://www.example.jp:8080/f");
    CRoute route = ChooseRoute(parts, settings);
    std::atomic<bool> cancel{false};
    CConnection connection(cancel);
    connection.Connect(route.connectHost, route.connectPort, 5);
    HttpResponseInfo response;
    RecordingSink sink;
    EXPECT_EQ(Exchange(RequestKind::PlainGet, CRequestJob{parts.host, route.requestTarget, ""}, 0,
                       settings, connection, response, sink),
              ExchangeResult::Ended);
    EXPECT_EQ(sink.body, "via proxy");
    EXPECT_EQ(proxy.Request(0).raw,
              "GET http://www.example.jp:8080/f HTTP/1.0\r\nUser-Agent: KUREN/1.7 (Kuren)\r\n"
              "Host: www.example.jp:8080\r\n\r\n");
}

// Reaching Content-Length ends the body at once. Extra bytes past the length are dropped, and a
// server that stays silent afterwards is not waited on. A zero length ends right after the head. A
// body that is closed short ends normally with what came.
TEST(HttpExchangeTest, BodyEndsWhenContentLengthBytesHaveArrived) {
    TestServer server;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
    server.Route("/padded", Reply::Raw(head + "helloEXTRA"));
    server.Route("/kept", Reply::Raw(head + "hello").Silence());
    server.Route("/keptpadded", Reply::Raw(head + "hel").Pause(50).Send("loEXTRA").Silence());
    server.Route("/zero", Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n").Silence());
    server.Route("/short", Reply::Raw(head + "hel"));
    struct Case {
        const char* path;
        const char* body;
    } cases[] = {
        {"/padded", "hello"}, {"/kept", "hello"}, {"/keptpadded", "hello"},
        {"/zero", ""},        {"/short", "hel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ExchangeRun run(server);
        run.path = c.path;
        run.settings.timeoutSeconds = 20;  // a wait for the close would show as "ﾀｲﾑｱｳﾄ"
        EXPECT_EQ(run.Run(RequestKind::PlainGet), ExchangeResult::Ended);
        EXPECT_EQ(run.thrown, "(none)");
        EXPECT_EQ(run.sink.body, c.body);
    }
}

// Each case is run with keepAlive on and off. The connection may stay idle only when the case
// allows it and the setting is on. Replies are followed by silence, so isIdle reflects the
// exchange's own decision and not a close by the server.
TEST(HttpExchangeTest, OnlyAnAnswerWithAKnownCleanEndKeepsTheConnection) {
    TestServer server;
    const std::string body5 = "Content-Length: 5\r\n\r\nhello";
    struct Case {
        const char* name;
        std::string answer;
        RequestKind kind;
        bool kept;
    } cases[] = {
        {"length reached", "HTTP/1.1 200 OK\r\n" + body5, RequestKind::PlainGet, true},
        {"bytes past the end", "HTTP/1.1 200 OK\r\n" + body5 + "EXTRA", RequestKind::PlainGet,
         false},
        {"Connection: close", "HTTP/1.1 200 OK\r\nConnection: close\r\n" + body5,
         RequestKind::PlainGet, false},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\n" + body5, RequestKind::PlainGet, false},
        {"HTTP/1.0 keep-alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\n" + body5,
         RequestKind::PlainGet, true},
        {"chunked end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         RequestKind::PlainGet, true},
        {"chunked with a length too",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n"
         "5\r\nhello\r\n0\r\n\r\n",
         RequestKind::PlainGet, false},
        {"end told by the close", "HTTP/1.1 200 OK\r\n\r\nhello", RequestKind::PlainGet, false},
        {"Keep-Alive timeout 0", "HTTP/1.1 200 OK\r\nKeep-Alive: timeout=0\r\n" + body5,
         RequestKind::PlainGet, false},
        {"small error body read", "HTTP/1.1 404 Not Found\r\n" + body5, RequestKind::PlainGet,
         true},
        {"large error body",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 70000\r\n\r\n" + std::string(70000, 'x'),
         RequestKind::PlainGet, false},
        {"HEAD answer", "HTTP/1.1 200 OK\r\nETag: \"e\"\r\nContent-Length: 99\r\n\r\n",
         RequestKind::Head, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A single enqueued reply serves each run, because every run opens its own connection.
        for (bool keepAlive : {true, false}) {
            server.Enqueue(Reply::Raw(c.answer).Silence());
            ExchangeRun run(server);
            run.settings.keepAlive = keepAlive;
            run.connection.Connect("127.0.0.1", server.port(), 5);
            try {
                const std::string host = server.hostPort();
                Exchange(c.kind, CRequestJob{host, "/f", ""}, 0, run.settings, run.connection,
                         run.response, run.sink);
            } catch (const TransferError& error) {
                run.thrown = testing::ThrownText(error);
            }
            // The 5-byte 404 body is read out and the connection kept, but the 70000-byte error
            // body leaves it closed. Chunked framing together with a Content-Length, or Keep-Alive
            // timeout=0, also leave it closed.
            EXPECT_EQ(run.connection.isIdle(), c.kept && keepAlive) << keepAlive;
        }
    }
}

// The server keeps connections open and replies in the order queued. A close before any answer on
// a connection taken for reuse returns DroppedWhileIdle, so the request may be sent again. The
// same close on a connection that was not taken for reuse ends with an empty status.
TEST(HttpExchangeTest, AKeptConnectionClosedBeforeTheAnswerMayBeRetried) {
    TestServer server;
    server.KeepConnectionsOpen();
    server.Enqueue(Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    server.Enqueue(Reply().Close());  // reads the second request, then closes
    server.Enqueue(Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    server.Enqueue(Reply().Close());
    ExchangeRun run(server);
    run.connection.Connect("127.0.0.1", server.port(), 5);
    run.connection.SetOrigin("o");
    const std::string host = server.hostPort();
    const CRequestJob job{host, "/f", ""};
    auto exchange = [&] {
        RecordingSink sink;
        return Exchange(RequestKind::PlainGet, job, 0, run.settings, run.connection, run.response,
                        sink);
    };
    EXPECT_EQ(exchange(), ExchangeResult::Ended);
    // The first exchange left the connection idle, so it can be taken again for the same origin
    // "o".
    ASSERT_TRUE(run.connection.TakeForReuse("o"));
    EXPECT_EQ(exchange(), ExchangeResult::DroppedWhileIdle);
    // On a fresh connection the same close is what it always was: an answer that never came.
    run.connection.Connect("127.0.0.1", server.port(), 5);
    EXPECT_EQ(exchange(), ExchangeResult::Ended);
    run.response.Reset();
    // Reset clears the 200 from the previous answer, so the empty statusCode shows that this close
    // delivered no answer.
    EXPECT_EQ(exchange(), ExchangeResult::Ended);
    EXPECT_EQ(run.response.statusCode, "");
    // Two connections: the first one, which the server closed, and the one opened before the third
    // reply.
    EXPECT_EQ(server.ConnectionCount(), 2u);
    // Another origin never takes the connection.
    run.connection.Connect("127.0.0.1", server.port(), 5);
    run.connection.SetOrigin("o");
    // Even an idle connection marked for reuse is refused to origin "p", and the refusal closes
    // it.
    run.connection.MarkIdle(1000);
    EXPECT_FALSE(run.connection.TakeForReuse("p"));
    EXPECT_FALSE(run.connection.isOpen());
}

// Content-Length values that are not digits, negative, hex, two numbers, a list, or longer than 64
// bits can hold are rejected with "受信ｴﾗｰ". So are two Content-Length lines that disagree. All are
// rejected before any progress start.
TEST(HttpExchangeTest, AnswersWithAnUntrustworthyLengthAreRefused) {
    TestServer server;
    const char* values[] = {"abc", "-5", "0x10", "5 5", "99999999999999999999", "5, 6"};
    std::vector<std::string> paths;
    for (const char* value : values) {
        paths.push_back("/bad" + std::to_string(paths.size()));
        server.Route(paths.back(), Reply::Raw(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") +
                                              value + "\r\n\r\nhello"));
    }
    server.Route("/twice", Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"
                                      "Content-Length: 3\r\n\r\nhello"));
    paths.push_back("/twice");
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ExchangeRun run(server);
        run.path = path;
        run.Run(RequestKind::PlainGet);
        EXPECT_EQ(run.thrown, "受信ｴﾗｰ");
        EXPECT_TRUE(run.sink.starts.empty());
        EXPECT_TRUE(run.sink.body.empty());
    }
}

// The 100 and 103 answers are skipped, including the Link header of the 103. This holds even when
// the final status line is split across receives right after an interim answer.
TEST(HttpExchangeTest, InterimAnswersAreSkipped) {
    TestServer server;
    const std::string interim =
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n";
    server.Route("/f", Reply::Raw(interim + "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"));
    server.Route("/split", Reply::Raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 2")
                               .Pause(50)
                               .Send("00 OK\r\nContent-Length: 4\r\n\r\nbody"));
    server.Route("/head", Reply::Raw(interim + "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n"
                                               "ETag: \"v\"\r\n\r\n"));
    for (const char* path : {"/f", "/split"}) {
        SCOPED_TRACE(path);
        ExchangeRun run(server);
        run.path = path;
        EXPECT_EQ(run.Run(RequestKind::PlainGet), ExchangeResult::Ended);
        EXPECT_EQ(run.thrown, "(none)");
        EXPECT_EQ(run.response.statusCode, "200");
        EXPECT_EQ(run.sink.body, "body");
    }
    ExchangeRun head(server);
    head.path = "/head";
    head.existingSize = 4096;
    EXPECT_EQ(head.Run(RequestKind::Head), ExchangeResult::Ended);
    EXPECT_EQ(head.thrown, "(none)");
    // A HEAD preceded by interim answers still learns the length 9000 from the final head.
    EXPECT_EQ(head.response.rangeEnd, 9000);
}

// The progress length comes from the Content-Range span, 4195 - 4096 + 1 = 100, and not from the
// contentLength of 10000 set before the run. The EXTRA bytes after the span are dropped.
TEST(HttpExchangeTest, PartialAnswerWithoutLengthTakesItFromContentRange) {
    TestServer server;
    // The HEAD said 10000 bytes in all; the 206 announces 100 of them by its range alone and
    // keeps the connection open after them.
    server.Route("/f", Reply::Raw("HTTP/1.1 206 Partial Content\r\n"
                                  "Content-Range: bytes 4096-4195/10000\r\n\r\n" +
                                  test::PatternText(4096, 100) + "EXTRA")
                           .Silence());
    ExchangeRun run(server);
    run.existingSize = 4096;
    run.settings.timeoutSeconds = 20;
    run.response.etag = "\"v1\"";
    run.response.rangeEnd = 10000;
    run.response.contentLength = 10000;
    EXPECT_EQ(run.Run(RequestKind::RangedGet), ExchangeResult::Ended);
    EXPECT_EQ(run.thrown, "(none)");
    ASSERT_EQ(run.sink.starts.size(), 1u);
    EXPECT_EQ(run.sink.starts[0], (std::pair<int64_t, int64_t>{4096, 100}));
    EXPECT_EQ(run.sink.body, test::PatternText(4096, 100));
}

TEST(HttpExchangeTest, HeadThatTricklesInHasAnOverallLimit) {
    TestServer server;
    // One byte every 100 ms never leaves a second of silence, but the whole head would take
    // about 20 seconds.
    std::string head =
        "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(150, 'a') + "\r\nContent-Length: 2\r\n\r\nok";
    server.Route("/slow", Reply().SendInPieces(head, 1, 100));
    ExchangeRun run(server);
    run.path = "/slow";
    run.settings.timeoutSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    run.Run(RequestKind::PlainGet);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.thrown, "ﾀｲﾑｱｳﾄ");
    EXPECT_TRUE(run.sink.starts.empty());
    // The timeout has to come well before the whole head arrives, so the one-second limit cannot
    // apply only to each single receive.
    EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
}  // namespace kuren
