/*
 * Checks the in-process HTTP test server from the client side. A blocking loopback client sends a
 * request, reads until the server closes, and compares the bytes with exact expected answers. Each
 * test builds its own TestServer and sets up answers through Enqueue, Route or Serve before
 * connecting. It then reads back what the server recorded through Request, WaitForRequests and the
 * connection counters. The cases cover how queued and routed answers are chosen, proxy-form
 * targets, range and conditional answers, chunked framing, scripted resets and holds, and
 * connections ended by the destructor.
 */
#include "support/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace kuren::test {
namespace {

// A plain blocking client: sends text, reads until the server closes. Returns what arrived;
// `reset` tells whether the read ended with a reset.
std::string Fetch(int port, const std::string& text, bool* reset = nullptr) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // EXPECT rather than ASSERT, because gtest's ASSERT returns from a function that must return a
    // string here; a failed connect still lets the caller's comparison fail with a readable
    // difference.
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A server that never closes ends the read with an error instead of hanging the test.
    timeval limit{};
    limit.tv_sec = 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // MSG_NOSIGNAL turns a write to a connection the server has already closed into an error
    // return instead of a SIGPIPE that would end the test process.
    EXPECT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
    std::string out;
    char buffer[65536];
    ssize_t n;
    // The loop stops when recv returns 0 for an orderly close or a negative value for a timeout or
    // reset, and n keeps that last value for the reset check.
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        out.append(buffer, static_cast<size_t>(n));
    }
    // errno is read right after the failing recv and before close can change it; a receive timeout
    // leaves a different errno, so only a reset sets the flag.
    if (reset != nullptr) {
        *reset = n < 0 && errno == ECONNRESET;
    }
    close(fd);
    return out;
}

// The queued reply is used before any route: the first request asks for /r yet gets "first". Once
// the queue is empty, /r takes its route and /none, with no route, gets an empty 404.
TEST(TestServerTest, RecordsExactRequestAndPlaysQueueThenRoutes) {
    TestServer server;
    server.Enqueue(Reply::Status(200, "first"));
    server.Route("/r", Reply::Status(302, "", "Location: http://x/\r\n"));
    // A padded value under a mixed-case name checks that header lookup ignores case and trims:
    // "X-Mixed:  v " is read back through "x-mixed" as "v".
    const std::string request = "GET /r?q=1 HTTP/1.0\r\nHost: a\r\nX-Mixed:  v \r\n\r\n";
    EXPECT_EQ(Fetch(server.port(), request), "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst");
    EXPECT_EQ(Fetch(server.port(), "GET /r HTTP/1.1\r\n\r\n"),
              "HTTP/1.1 302 Found\r\nLocation: http://x/\r\nContent-Length: 0\r\n\r\n");
    // Bare LF line endings still end the request, and the raw text is recorded as sent.
    EXPECT_EQ(Fetch(server.port(), "GET /none HTTP/1.1\n\n"),
              "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    // Requests are recorded on the server's side, so the test waits for all three before reading
    // them.
    ASSERT_TRUE(server.WaitForRequests(3));
    ReceivedRequest first = server.Request(0);
    EXPECT_EQ(first.raw, request);
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.target, "/r?q=1");
    EXPECT_EQ(first.version, "HTTP/1.0");
    EXPECT_EQ(first.Header("x-mixed"), "v");
    EXPECT_FALSE(first.HasHeader("Range"));
    EXPECT_EQ(server.Request(2).raw, "GET /none HTTP/1.1\n\n");
}

// For an absolute-form target the server keeps the whole URL in target but routes by the path, so
// /p matches its route.
TEST(TestServerTest, ProxyFormIsRoutedByItsPath) {
    TestServer server;
    server.Route("/p", Reply::Status(200, "ok"));
    std::string answer = Fetch(
        server.port(), "GET http://example.test:81/p HTTP/1.0\r\nHost: example.test:81\r\n\r\n");
    EXPECT_NE(answer.find("\r\n\r\nok"), std::string::npos);
    EXPECT_EQ(server.Request(0).target, "http://example.test:81/p");
    EXPECT_EQ(server.Request(0).path, "/p");
}

TEST(TestServerTest, ResourceAnswersHeadRangeAndIfRange) {
    TestServer server;
    server.Serve("/f", Resource::Generated(1000, "\"v1\""));
    struct Case {
        std::string headers;
        std::string method;
        std::string expectedStart;
        std::string expectedHeader;
        int64_t bodyOffset;
        size_t bodyLength;
    } cases[] = {
        {"", "GET", "HTTP/1.1 200", "Content-Length: 1000", 0, 1000},
        {"", "HEAD", "HTTP/1.1 200", "ETag: \"v1\"", 0, 0},
        {"Range: bytes=100-\r\n", "GET", "HTTP/1.1 206", "Content-Range: bytes 100-999/1000", 100,
         900},
        {"If-Range: \"v1\"\r\nRange: bytes=10-19\r\n", "GET", "HTTP/1.1 206",
         "Content-Range: bytes 10-19/1000", 10, 10},
        {"If-Range: \"old\"\r\nRange: bytes=10-19\r\n", "GET", "HTTP/1.1 200",
         "Content-Length: 1000", 0, 1000},
        {"Range: bytes=1000-\r\n", "GET", "HTTP/1.1 416", "Content-Range: bytes */1000", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.headers);
        std::string answer =
            Fetch(server.port(), c.method + " /f HTTP/1.1\r\n" + c.headers + "\r\n");
        // rfind from position 0 works as a starts-with test.
        EXPECT_EQ(answer.rfind(c.expectedStart, 0), 0u);
        EXPECT_NE(answer.find(c.expectedHeader + "\r\n"), std::string::npos);
        size_t end = answer.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos);
        // The HEAD and 416 rows ask for a length of zero, so nothing may follow the blank line.
        EXPECT_EQ(answer.substr(end + 4), PatternText(c.bodyOffset, c.bodyLength));
    }
}

// Only the framing ends are checked: the chunked header and, as the last five bytes, the
// terminating zero-length chunk.
TEST(TestServerTest, ChunkedResourceCarriesTheWholeBodyInFraming) {
    TestServer server;
    Resource resource = Resource::Generated(5000);
    resource.chunked = true;
    server.Serve("/c", resource);
    std::string answer = Fetch(server.port(), "GET /c HTTP/1.1\r\n\r\n");
    EXPECT_NE(answer.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
    EXPECT_EQ(answer.substr(answer.size() - 5), "0\r\n\r\n");
}

// A Reset reply sends its bytes and then aborts, which the client sees as ECONNRESET. Hold stops a
// scripted reply midway until ReleaseHolds is called.
TEST(TestServerTest, ResetAndHoldAndFinishedCount) {
    TestServer server;
    server.Enqueue(Reply::Raw("HTTP/1.1 200 OK\r\n\r\npart").Reset());
    server.Enqueue(Reply::Raw("a").Hold().Send("b"));
    bool reset = false;
    std::string answer = Fetch(server.port(), "GET / HTTP/1.0\r\n\r\n", &reset);
    EXPECT_TRUE(reset);
    // Waiting for the first connection to finish keeps it apart from the second, so
    // ConnectionCount counts exactly two.
    ASSERT_TRUE(server.WaitForFinishedConnections(1));

    std::string held;
    // The client runs on its own thread because Fetch blocks until the server closes, and that
    // happens only after ReleaseHolds.
    std::thread client([&] { held = Fetch(server.port(), "GET / HTTP/1.0\r\n\r\n"); });
    // The release waits until the second request has been read, so it cannot come before the reply
    // reaches its hold.
    ASSERT_TRUE(server.WaitForRequests(2));
    server.ReleaseHolds();
    client.join();
    EXPECT_EQ(held, "ab");
    EXPECT_EQ(server.ConnectionCount(), 2u);
}

// The socket is made outside the server's scope so it outlives the server.
TEST(TestServerTest, DestructorEndsSilentAndStalledConnections) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    {
        TestServer server;
        // A Silence reply never answers, so only the destructor at the end of this scope can end
        // the connection.
        server.Enqueue(Reply().Silence());
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(server.port()));
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(send(fd, "GET / HTTP/1.0\r\n\r\n", 18, 0), 18);
        ASSERT_TRUE(server.WaitForRequests(1));
    }
    char c;
    EXPECT_LE(recv(fd, &c, 1, 0), 0);  // closed by the server's end, not left hanging
    close(fd);
}

}  // namespace
}  // namespace kuren::test
