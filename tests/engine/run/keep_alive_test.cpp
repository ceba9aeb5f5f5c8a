/*
 * Runs passes with one worker against a server that keeps connections open, and reads the
 * connection index recorded for each request to see when a connection was reused. The tests cover
 * reuse across plain, chunked and error answers, and a single silent retry when a kept connection
 * was lost before any answer byte. They cover answers whose framing or headers rule out reuse,
 * resume requests sharing a connection, and keep-alive turned off. They also cover TLS sessions
 * being resumed only for the same host name. SetUp fixes the worker count and server mode before
 * each test adds its routes and rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/http/tls_stream.h"
#include "engine/run/pass_driver.h"
#include "engine/run/run_fixture.h"
#include "support/test_server.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

using test::Reply;
using test::Resource;
using test::TestCertificate;
using test::TestServer;

// One worker over several URLs of one server that keeps its connections open.
class KeepAliveTest : public testing::RunTest {
  protected:
    // The base SetUp runs first so its settings exist before one connection is forced. With a
    // single worker, rows run in list order, which every expected vector relies on.
    void SetUp() override {
        RunTest::SetUp();
        settings.connectionCount = 1;
        server.KeepConnectionsOpen();
    }

    // The connection each recorded request came on, in order.
    static std::vector<size_t> ConnectionsOf(const TestServer& on) {
        // Index i holds the connection of request i, so equal neighbours mean a reused connection.
        std::vector<size_t> out;
        for (const auto& request : on.Requests()) {
            out.push_back(request.connection);
        }
        return out;
    }

    // The result is indexed by row number, in list order.
    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (int row = 0; row < list.RowCount(); ++row) {
            out.push_back(Status(row));
        }
        return out;
    }
};

TEST_F(KeepAliveTest, UrlsOfOneHostShareOneConnection) {
    server.Route("/a.bin", Reply::Status(200, "first"));
    // A chunked body must be read to its terminating chunk, or the following request would land in
    // the middle of it.
    server.Serve("/b.bin", [] {
        Resource chunked = Resource::FromText("chunked body");
        chunked.chunked = true;
        return chunked;
    }());
    server.Route("/c.bin", Reply::Status(404, "missing"));  // a short error body is read
    server.Route("/d.bin", Reply::Status(200, "last"));
    for (const char* path : {"/a.bin", "/b.bin", "/c.bin", "/d.bin"}) {
        AddRow(server.Url(path));
    }
    RunPass();
    // The 404 row fails, but its short body was read, which is why row 3 can still use the same
    // connection.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"終了", "終了", "ｴﾗｰ(404)", "終了"}));
    EXPECT_EQ(ReadFile(SavedPath(1)), "chunked body");
    EXPECT_EQ(ConnectionsOf(server), (std::vector<size_t>{0, 0, 0, 0}));
    // The request is HTTP/1.1 with the User-Agent before Host and no Connection header.
    EXPECT_EQ(server.Request(0).raw,
              "GET /a.bin HTTP/1.1\r\nUser-Agent: KUREN/1.7 (Kuren)\r\nHost: " + server.hostPort() +
                  "\r\n\r\n");
    // The run's end closes the kept connection.
    EXPECT_TRUE(server.WaitForFinishedConnections(1));
}

// The replies are used in order: a succeeds on connection 0, b is closed unanswered on 0 and
// retried on 1, c is reset on 1 and retried on 2. That gives the connection list {0, 0, 1, 1, 2}.
TEST_F(KeepAliveTest, ServerClosingAnIdleConnectionIsInvisibleToTheRow) {
    server.Enqueue(Reply::Status(200, "a"));
    server.Enqueue(Reply().Close());  // takes the request, closes without an answer
    server.Enqueue(Reply::Status(200, "b"));
    server.Enqueue(Reply().Reset());
    server.Enqueue(Reply::Status(200, "c"));
    for (const char* path : {"/a.bin", "/b.bin", "/c.bin"}) {
        AddRow(server.Url(path));
    }
    RunPass();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"終了", "終了", "終了"}));
    EXPECT_EQ(ReadFile(SavedPath(1)), "b");
    EXPECT_EQ(ReadFile(SavedPath(2)), "c");
    // Each lost request went once more, on a fresh connection.
    EXPECT_EQ(ConnectionsOf(server), (std::vector<size_t>{0, 0, 1, 1, 2}));
}

// a succeeds on connection 0. b gets 3 of 10 announced bytes and is reset, so it keeps the
// forced-cut status and is not retried. c then opens connection 1, and its close is a plain error,
// since a loss on a fresh connection is not retried. That gives {0, 0, 1}.
TEST_F(KeepAliveTest, NoRetryOnAFreshConnectionOrAfterAByteOfTheAnswer) {
    server.Enqueue(Reply::Status(200, "a"));
    server.Enqueue(Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc").Reset());
    server.Enqueue(Reply().Close());  // the first request of a fresh connection
    AddRow(server.Url("/a.bin"));
    AddRow(server.Url("/b.bin"));
    AddRow(server.Url("/c.bin"));
    RunPass();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"終了", "強制切断", "ｴﾗｰ()"}));
    EXPECT_EQ(ConnectionsOf(server), (std::vector<size_t>{0, 0, 1}));
}

// Each of the first four answers rules out reuse: Connection: close, HTTP/1.0, bytes past
// Content-Length, and both chunked and Content-Length. The cut body is next, so every row opens a
// new connection (0 through 5). Row 3's status is left unchecked.
TEST_F(KeepAliveTest, AnswersThatEndTheConnectionAreNeverReused) {
    const std::string length5 = "Content-Length: 5\r\n\r\nhello";
    server.Enqueue(Reply::Raw("HTTP/1.1 200 OK\r\nConnection: close\r\n" + length5));
    server.Enqueue(Reply::Raw("HTTP/1.0 200 OK\r\n" + length5));
    // The seven bytes after the five announced ones are not written to the file, as the "hello"
    // check below shows.
    server.Enqueue(Reply::Raw("HTTP/1.1 200 OK\r\n" + length5 + "PADDING"));
    server.Enqueue(Reply::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + length5));
    Resource cut = Resource::Generated(10000);
    // The body stops at 5000 of 10000 bytes, which the status shows as 5.00/10.00Kb.
    cut.cutAfter = 5000;
    server.Serve("/cut.bin", cut);
    server.Route("/last.bin", Reply::Status(200, "last"));
    for (const char* path :
         {"/close.bin", "/old.bin", "/padded.bin", "/both.bin", "/cut.bin", "/last.bin"}) {
        AddRow(server.Url(path));
    }
    RunPass();
    EXPECT_EQ(Statuses()[0], "終了");
    EXPECT_EQ(Statuses()[1], "終了");
    EXPECT_EQ(Statuses()[2], "終了");
    EXPECT_EQ(ReadFile(SavedPath(2)), "hello");
    EXPECT_EQ(Statuses()[4], "途中終了(5.00/10.00Kb)");
    EXPECT_EQ(Statuses()[5], "終了");
    EXPECT_EQ(ConnectionsOf(server), (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(KeepAliveTest, ResumeHeadAndRangedGetShareTheConnection) {
    const int64_t length = 20000;
    server.Serve("/big.bin", Resource::Generated(length, "\"v1\""));
    // The folder name uses the same rule as for IPv6: the host, "_", then the port.
    const std::string folder = store + "/127.0.0.1_" + std::to_string(server.port());
    std::filesystem::create_directories(folder);
    // The first 8000 bytes of the same pattern are already on disk, so the row resumes. The
    // finished file must equal the whole 20000-byte pattern.
    WriteFile(folder + "/big.bin", test::PatternText(0, 8000));
    const int row = AddRow(server.Url("/big.bin"));
    RunPass();
    EXPECT_EQ(Status(row), "終了");
    EXPECT_EQ(ReadFile(SavedPath(row)), test::PatternText(0, length));
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(server.Request(0).method, "HEAD");
    EXPECT_EQ(server.Request(1).method, "GET");
    // The ranged GET carries no Connection header, and it reuses connection 0 after the HEAD.
    EXPECT_FALSE(server.Request(1).HasHeader("Connection"));
    EXPECT_EQ(ConnectionsOf(server), (std::vector<size_t>{0, 0}));
}

TEST_F(KeepAliveTest, TurnedOffEveryUrlHasItsOwnConnectionAndTheClassicBytes) {
    // With keep-alive turned off, each URL gets its own connection and the request line falls back
    // to HTTP/1.0.
    settings.keepAlive = false;
    server.Route("/a.bin", Reply::Status(200, "a"));
    server.Route("/b.bin", Reply::Status(200, "b"));
    AddRow(server.Url("/a.bin"));
    AddRow(server.Url("/b.bin"));
    RunPass();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"終了", "終了"}));
    EXPECT_EQ(ConnectionsOf(server), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(server.Request(1).raw,
              "GET /b.bin HTTP/1.0\r\nUser-Agent: KUREN/1.7 (Kuren)\r\nHost: " + server.hostPort() +
                  "\r\n\r\n");
}

TEST_F(KeepAliveTest, NewHttpsConnectionsResumeTheSessionOfTheirOwnNameOnly) {
    // The session cache is cleared first, so sessions left over from earlier tests cannot make the
    // first connection look resumed.
    CTlsStream::ForgetSessions();
    TestServer secure{TestCertificate::Good};
    settings.caFile = test::TestCaFile();
    // Every answer closes, so every URL needs a new connection.
    secure.SetFallback([](const test::ReceivedRequest&) {
        return Reply::Status(200, "s", "Connection: close\r\n");
    });
    const std::string port = std::to_string(secure.port());
    AddRow("https://127.0.0.1:" + port + "/a.bin");
    AddRow("https://127.0.0.1:" + port + "/b.bin");
    AddRow("https://localhost:" + port + "/c.bin");
    AddRow("https://localhost:" + port + "/d.bin");
    RunPass();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"終了", "終了", "終了", "終了"}));
    ASSERT_EQ(secure.RequestCount(), 4u);
    std::vector<bool> resumed;
    for (const auto& request : secure.Requests()) {
        resumed.push_back(request.tlsResumed);
    }
    EXPECT_EQ(resumed, (std::vector<bool>{false, true, false, true}));

    // Turned off, no session is offered.
    settings.keepAlive = false;
    AddRow("https://127.0.0.1:" + port + "/e.bin");
    AddRow("https://127.0.0.1:" + port + "/f.bin");
    // The second pass reuses the list. Only the two new rows send requests, which is why the count
    // rises from 4 to 6.
    RunPass();
    ASSERT_EQ(secure.RequestCount(), 6u);
    for (size_t i = 4; i < 6; ++i) {
        EXPECT_FALSE(secure.Request(i).tlsResumed) << i;
    }
}

}  // namespace
}  // namespace kuren
