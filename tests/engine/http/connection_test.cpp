/*
 * Tests CConnection, the socket connection that resolves a host, connects within a time limit,
 * sends a request and receives until the peer closes, all under a shared cancel flag. Each test
 * starts a local TestServer or an unanswered or closed port, queues replies, then drives the
 * connection in the order the code needs: Connect, SendAll, StartReceiveWait, then repeated
 * WaitAndReceive. Failures come out as TransferError, which StatusOf turns into its status word so
 * that a time-out, a cancel and a connect error can be told apart. Injected resolvers stand in for
 * name lookup, to show hangs, recorded names and the order in which addresses are tried.
 */
#include "engine/http/connection.h"
#include "engine/transfer_error_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/transfer_error.h"
#include "support/test_server.h"

namespace kuren {
namespace {

using test::Reply;
using test::TestServer;

// The status word a call throws, or "" when it returns.
template <typename Call>
std::string StatusOf(Call&& call) {
    // Only TransferError is caught; any other exception leaves the test.
    try {
        call();
    } catch (const TransferError& error) {
        return testing::ThrownText(error);
    }
    // An empty result means the call returned without throwing.
    return "";
}

// Everything until the peer closes; `last` is the final WaitAndReceive result.
std::string ReceiveAll(CConnection& connection, int* last = nullptr) {
    std::string out;
    int n;
    // A positive count is that many fresh bytes in receiveBuffer(); 0 (the peer closed) or a
    // negative code such as kReset ends the loop without throwing.
    while ((n = connection.WaitAndReceive()) > 0) {
        out.append(connection.receiveBuffer(), static_cast<size_t>(n));
    }
    if (last != nullptr) {
        *last = n;
    }
    return out;
}

TEST(ConnectionTest, ConnectsSendsAndReceivesUntilClose) {
    TestServer server;
    // A 100000-byte body tests that ReceiveAll joins every piece back together in order.
    std::string body = test::PatternText(0, 100000);
    server.Enqueue(Reply::Raw(body));
    std::atomic<bool> cancel{false};
    CConnection connection(cancel);
    connection.Connect("localhost", server.port(), 5);
    ASSERT_TRUE(connection.SendAll("GET / HTTP/1.0\r\n\r\n"));
    connection.StartReceiveWait(5);
    // Starting at 1, not 0, so the next check proves ReceiveAll really stored the closing 0.
    int last = 1;
    EXPECT_EQ(ReceiveAll(connection, &last), body);
    EXPECT_EQ(last, 0);
    EXPECT_LE(connection.lastReceived(), static_cast<int>(CConnection::kReceiveBufferSize));
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(server.Request(0).raw, "GET / HTTP/1.0\r\n\r\n");
    connection.Close();
    // A second Close must do nothing, which the isOpen check then confirms.
    connection.Close();
    EXPECT_FALSE(connection.isOpen());
}

TEST(ConnectionTest, CloseWithoutConnectIsHarmless) {
    std::atomic<bool> cancel{false};
    CConnection connection(cancel);
    connection.Close();
    connection.Close();
    EXPECT_FALSE(connection.isOpen());
}

TEST(ConnectionTest, SilenceEndsInTimeoutButSlowDataDoesNot) {
    TestServer server;
    // Replies go to connections in the order they are accepted: the first connection gets silence,
    // the second gets the slow pieces.
    server.Enqueue(Reply().Silence());
    // Four pieces 0.4 s apart: 1.2 s in all, never 1 s of silence.
    server.Enqueue(Reply().SendInPieces("abcd", 1, 400));
    std::atomic<bool> cancel{false};
    CConnection silent(cancel);
    silent.Connect("127.0.0.1", server.port(), 1);
    ASSERT_TRUE(silent.SendAll("GET / HTTP/1.0\r\n\r\n"));
    silent.StartReceiveWait(1);
    // With a 1 s wait and a server that never answers, WaitAndReceive throws the time-out status.
    EXPECT_EQ(StatusOf([&] { silent.WaitAndReceive(); }), "ﾀｲﾑｱｳﾄ");

    CConnection slow(cancel);
    slow.Connect("127.0.0.1", server.port(), 1);
    ASSERT_TRUE(slow.SendAll("GET / HTTP/1.0\r\n\r\n"));
    slow.StartReceiveWait(1);
    std::string received;
    // The time limit is measured from the last data received, not from the start: the slow reply
    // takes 1.2 s in all and still returns normally.
    EXPECT_EQ(StatusOf([&] { received = ReceiveAll(slow); }), "");
    EXPECT_EQ(received, "abcd");
}

TEST(ConnectionTest, CancelFromAnotherThreadEndsTheWait) {
    TestServer server;
    server.Enqueue(Reply().Silence());
    std::atomic<bool> cancel{false};
    CConnection connection(cancel);
    connection.Connect("127.0.0.1", server.port(), 30);
    ASSERT_TRUE(connection.SendAll("GET / HTTP/1.0\r\n\r\n"));
    connection.StartReceiveWait(30);
    std::thread canceller([&] {
        // Cancelling only once the server has the request makes sure the cancel lands while the
        // receive wait is under way.
        if (server.WaitForRequests(1)) {
            cancel = true;
        }
    });
    // A missed cancel would show as "ﾀｲﾑｱｳﾄ" after 30 s.
    EXPECT_EQ(StatusOf([&] { connection.WaitAndReceive(); }), "ｷｬﾝｾﾙ");
    canceller.join();
}

TEST(ConnectionTest, CancelWinsOverAConnectionJustMade) {
    TestServer server;
    // The flag is already set, so even a connection to a listening server must end as a cancel.
    std::atomic<bool> cancel{true};
    CConnection connection(cancel);
    EXPECT_EQ(StatusOf([&] { connection.Connect("127.0.0.1", server.port(), 5); }), "ｷｬﾝｾﾙ");
    // Close after a failed Connect must also be harmless.
    connection.Close();
}

TEST(ConnectionTest, UnansweredConnectTimesOutAndCanBeCancelled) {
    // A port that never completes a connection, so only the time limit or a cancel can end
    // Connect.
    test::UnansweredPort port;
    std::atomic<bool> cancel{false};
    CConnection connection(cancel);
    EXPECT_EQ(StatusOf([&] { connection.Connect("127.0.0.1", port.port(), 1); }), "ﾀｲﾑｱｳﾄ");

    std::atomic<bool> cancelSoon{false};
    CConnection cancelled(cancelSoon);
    // The flag may be set before or during Connect; either way the result must be a cancel, not
    // the 30 s time-out.
    std::thread canceller([&] { cancelSoon = true; });
    EXPECT_EQ(StatusOf([&] { cancelled.Connect("127.0.0.1", port.port(), 30); }), "ｷｬﾝｾﾙ");
    canceller.join();
}

TEST(ConnectionTest, RefusedConnectIsAConnectErrorAtOnce) {
    std::atomic<bool> cancel{false};
    CConnection connection(cancel);
    const auto start = std::chrono::steady_clock::now();
    // Waited out, it would take the whole 30 s.
    EXPECT_EQ(StatusOf([&] { connection.Connect("127.0.0.1", test::ClosedPort(), 30); }),
              "接続ｴﾗｰ");
    // A refusal must end Connect well before its 30 s limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The socket's own error code stays readable after the throw.
    EXPECT_EQ(connection.lastSocketError(), ECONNREFUSED);
}

TEST(ConnectionTest, UnusableHostOrPortIsAConnectError) {
    std::atomic<bool> cancel{false};
    CConnection connection(cancel);
    // A label over 63 bytes cannot be put in a query, so resolving fails without any lookup
    // leaving the machine.
    const std::string unresolvable(300, 'a');
    // A name too long to resolve, an empty host, port 0 and a port above 65535 must each give the
    // connect error.
    for (auto [host, port] : {std::pair<std::string, int>{unresolvable, 80},
                              {"", 80},
                              {"127.0.0.1", 0},
                              {"127.0.0.1", 70000}}) {
        SCOPED_TRACE(host.substr(0, 20) + ":" + std::to_string(port));
        EXPECT_EQ(StatusOf([&] { connection.Connect(host, port, 1); }), "接続ｴﾗｰ");
        // Close between cases so the same object can be reused for the next Connect.
        connection.Close();
    }
}

TEST(ConnectionTest, ResetWhileSendingIsNotASendError) {
    TestServer server;
    // The reset waits until the connection is made: a reset that beats the client's look at
    // its connect would end the connect instead.
    server.Enqueue(Reply().Hold().Reset().OnAccept());
    std::atomic<bool> cancel{false};
    CConnection connection(cancel);
    connection.Connect("127.0.0.1", server.port(), 5);
    server.ReleaseHolds();
    // Waiting until the server has finished the connection means the reset has been sent before
    // sending starts.
    ASSERT_TRUE(server.WaitForFinishedConnections(1));
    // Far more than the socket buffers hold, so sending is still going on when the reset lands.
    std::string request(64 << 20, 'x');
    EXPECT_FALSE(connection.SendAll(request));
    // Which of the two codes appears depends on when the reset is noticed during the send.
    EXPECT_TRUE(connection.lastSocketError() == ECONNRESET ||
                connection.lastSocketError() == EPIPE);
}

TEST(ConnectionTest, ResetWhileReceivingIsItsOwnResult) {
    TestServer server;
    // The header promises 9999 bytes but only "part" follows before the reset.
    server.Enqueue(Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 9999\r\n\r\npart").Reset());
    std::atomic<bool> cancel{false};
    CConnection connection(cancel);
    connection.Connect("127.0.0.1", server.port(), 5);
    ASSERT_TRUE(connection.SendAll("GET / HTTP/1.0\r\n\r\n"));
    ASSERT_TRUE(server.WaitForFinishedConnections(1));
    connection.StartReceiveWait(5);
    int last = 0;
    // A reset while receiving is returned as kReset, not thrown, so StatusOf sees a normal return.
    EXPECT_EQ(StatusOf([&] { ReceiveAll(connection, &last); }), "");
    EXPECT_EQ(last, CConnection::kReset);
    EXPECT_EQ(connection.lastSocketError(), ECONNRESET);
}

// A resolver that hangs until the test lets it go.
struct HangingResolver {
    std::mutex lock;
    std::condition_variable changed;
    int entered = 0;
    bool released = false;

    NameResolver Function() {
        return [this](const std::string&, std::vector<SocketAddress>&) {
            std::unique_lock<std::mutex> guard(lock);
            ++entered;
            changed.notify_all();
            // The predicate makes a wake-up with released still false go back to waiting.
            changed.wait(guard, [this] { return released; });
            return false;
        };
    }
    bool WaitEntered(int count) {
        std::unique_lock<std::mutex> guard(lock);
        // False if count calls have not come in within 10 s.
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return entered >= count; });
    }
    void Release() {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }
};

TEST(ConnectionTest, CancelAndTimeOutReachALookupThatHangs) {
    HangingResolver resolver;
    std::atomic<bool> cancel{false};
    CConnection connection(cancel, resolver.Function());
    std::thread canceller([&] {
        if (resolver.WaitEntered(1)) {
            cancel = true;
        }
    });
    auto start = std::chrono::steady_clock::now();
    // A missed cancel would show as "ﾀｲﾑｱｳﾄ" after 30 s.
    EXPECT_EQ(StatusOf([&] { connection.Connect("hangs.example", 80, 30); }), "ｷｬﾝｾﾙ");
    // Connect must return on cancel without waiting for the blocked resolver.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    canceller.join();

    std::atomic<bool> never{false};
    CConnection timed(never, resolver.Function());
    start = std::chrono::steady_clock::now();
    // A second connection with its own flag, which is never set, so only the 1 s limit can end its
    // lookup.
    EXPECT_EQ(StatusOf([&] { timed.Connect("hangs.example", 80, 1); }), "ﾀｲﾑｱｳﾄ");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Both look-ups given up on end once the resolver returns, and their threads are joined.
    ASSERT_TRUE(resolver.WaitEntered(2));
    resolver.Release();
    // Expected to be true once both abandoned lookup threads have finished within 10 s of release.
    EXPECT_TRUE(CNameLookup::JoinAbandoned(std::chrono::seconds(10)));
}

TEST(ConnectionTest, NamesAreLookedUpByTheResolverAndAddressesAreNot) {
    TestServer server;
    server.Enqueue(Reply::Raw("named"));
    std::vector<std::string> asked;
    // Records each name asked for, then answers with the loopback address.
    NameResolver recording = [&](const std::string& host, std::vector<SocketAddress>& found) {
        asked.push_back(host);
        return ResolveAllAddresses("127.0.0.1", found);
    };
    std::atomic<bool> cancel{false};
    CConnection connection(cancel, recording);
    connection.Connect("files.example", server.port(), 5);
    ASSERT_TRUE(connection.SendAll("GET / HTTP/1.0\r\n\r\n"));
    connection.StartReceiveWait(5);
    EXPECT_EQ(ReceiveAll(connection), "named");
    connection.Close();
    EXPECT_EQ(asked, std::vector<std::string>{"files.example"});
    // IPv4 and bracketed IPv6 literals must be connected to directly: the size check below shows
    // the resolver was not asked again.
    EXPECT_EQ(StatusOf([&] { connection.Connect("127.0.0.1", test::ClosedPort(), 1); }), "接続ｴﾗｰ");
    EXPECT_EQ(StatusOf([&] { connection.Connect("[::1]", test::ClosedPort(), 1); }), "接続ｴﾗｰ");
    EXPECT_EQ(asked.size(), 1u);
}

// A resolver that names the given literal addresses, in this order.
NameResolver Addresses(std::vector<std::string> literals) {
    // The host asked for is ignored; literals that FromLiteral rejects are skipped, and the lookup
    // reports success even if none remain.
    return [literals](const std::string&, std::vector<SocketAddress>& found) {
        for (const std::string& literal : literals) {
            SocketAddress address;
            if (SocketAddress::FromLiteral(literal, address)) {
                found.push_back(address);
            }
        }
        return true;
    };
}

TEST(ConnectionTest, Ipv6LiteralsAndNamesReachAServerOnIpv6Only) {
    TestServer server(test::LoopbackAddress::Ipv6);
    // One reply for each of the three hosts tried.
    for (int i = 0; i < 3; ++i) {
        server.Enqueue(Reply::Raw("six"));
    }
    std::atomic<bool> cancel{false};
    // The IPv4 entry comes first, but this server listens only on IPv6, so only ::1 can answer the
    // named host.
    CConnection connection(cancel, Addresses({"127.0.0.1", "::1"}));
    // A bare IPv6 literal, a bracketed one and a name the resolver maps.
    for (const char* host : {"::1", "[::1]", "six.example"}) {
        SCOPED_TRACE(host);
        connection.Connect(host, server.port(), 5);
        ASSERT_TRUE(connection.SendAll("GET / HTTP/1.0\r\n\r\n"));
        connection.StartReceiveWait(5);
        EXPECT_EQ(ReceiveAll(connection), "six");
        connection.Close();
    }
}

TEST(ConnectionTest, AnAddressThatNeverAnswersFallsBackAfterTheStagger) {
    // The second address answers, the first never does: the second starts 250 ms later and
    // wins, long before the time-out.
    TestServer server;
    server.Enqueue(Reply::Raw("second"));
    test::UnansweredPort silent("127.0.0.2", server.port());
    std::atomic<bool> cancel{false};
    CConnection connection(cancel, Addresses({"127.0.0.2", "127.0.0.1"}));
    const auto start = std::chrono::steady_clock::now();
    connection.Connect("two.example", server.port(), 30);
    const auto took = std::chrono::steady_clock::now() - start;
    // At least one stagger must pass before the second address starts, and the whole Connect must
    // still end long before 30 s.
    EXPECT_GE(took, std::chrono::milliseconds(CConnection::kAttemptStaggerMilliseconds));
    EXPECT_LT(took, std::chrono::seconds(10));
    ASSERT_TRUE(connection.SendAll("GET / HTTP/1.0\r\n\r\n"));
    connection.StartReceiveWait(5);
    EXPECT_EQ(ReceiveAll(connection), "second");
}

TEST(ConnectionTest, FamiliesTakeTurns) {
    // Of 127.0.0.2 (never answers), 127.0.0.1 and ::1 (both listen), the IPv6 address is tried
    // second, 250 ms after the first, and wins; the second IPv4 address would start only later.
    TestServer six(test::LoopbackAddress::Ipv6);
    // Both servers share one port number, so either family could answer.
    TestServer four(test::LoopbackAddress::Ipv4, six.port());
    six.Enqueue(Reply::Raw("six"));
    four.Enqueue(Reply::Raw("four"));
    test::UnansweredPort silent("127.0.0.2", six.port());
    std::atomic<bool> cancel{false};
    CConnection connection(cancel, Addresses({"127.0.0.2", "127.0.0.1", "::1"}));
    connection.Connect("mixed.example", six.port(), 30);
    ASSERT_TRUE(connection.SendAll("GET / HTTP/1.0\r\n\r\n"));
    connection.StartReceiveWait(5);
    // The IPv6 reply shows the second attempt was on ::1, not on the second IPv4 address listed.
    EXPECT_EQ(ReceiveAll(connection), "six");
}

TEST(ConnectionTest, EveryAddressRefusedIsAConnectErrorAndPendingOnesTimeOutOrCancel) {
    const int port = test::ClosedPort();
    std::atomic<bool> cancel{false};
    CConnection refused(cancel, Addresses({"::1", "127.0.0.1"}));
    // With both addresses refused, Connect fails at once with the connect error instead of waiting
    // out 30 s.
    EXPECT_EQ(StatusOf([&] { refused.Connect("none.example", port, 30); }), "接続ｴﾗｰ");

    test::UnansweredPort first("127.0.0.2");
    // Both addresses never answer, on the same port.
    test::UnansweredPort second("127.0.0.3", first.port());
    CConnection pending(cancel, Addresses({"127.0.0.2", "127.0.0.3"}));
    // With every attempt still pending, the 1 s limit gives the time-out.
    EXPECT_EQ(StatusOf([&] { pending.Connect("silent.example", first.port(), 1); }), "ﾀｲﾑｱｳﾄ");

    std::atomic<bool> cancelSoon{false};
    CConnection cancelled(cancelSoon, Addresses({"127.0.0.2", "127.0.0.3"}));
    std::thread canceller([&] { cancelSoon = true; });
    // With every attempt pending, the cancel ends Connect before its 30 s limit.
    EXPECT_EQ(StatusOf([&] { cancelled.Connect("silent.example", first.port(), 30); }), "ｷｬﾝｾﾙ");
    canceller.join();
}

}  // namespace
}  // namespace kuren
