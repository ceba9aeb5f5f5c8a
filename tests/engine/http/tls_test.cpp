/*
 * Runs whole download passes over https against local TLS test servers. The tests check the status
 * text, list state and saved file each outcome leaves, along with certificate and server-name
 * handling, resuming, redirects across schemes and proxy tunnels. TlsTest adds a server with a
 * good certificate and points the settings at the test CA. Each test adds rows, runs a pass, then
 * inspects both the rows and the requests the servers recorded. TinyproxyTest repeats a download
 * over a real forward proxy started per test, and TlsRouteTest checks ChooseRoute alone for https
 * URLs.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "engine/http/route.h"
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

// Runs over https against TLS test servers that trust the test CA through the settings.
class TlsTest : public testing::RunTest {
  protected:
    // The test CA goes in after the base SetUp so the settings trust the test servers from the
    // first row on; UntrustedCertificateIsRefused clears it again.
    void SetUp() override {
        RunTest::SetUp();
        settings.caFile = test::TestCaFile();
    }

    // The folder is named from the address and port with no scheme, so http and https downloads of
    // one host share it.
    std::string HostFolder(const TestServer& on) const {
        return store + "/127.0.0.1_" + std::to_string(on.port());
    }

    TestServer secure{TestCertificate::Good};
};

TEST_F(TlsTest, OutcomesOverHttps) {
    secure.Route("/ok.bin", Reply::Status(200, "secret body"));
    secure.Route("/missing.bin", Reply::Status(404, "gone"));
    Resource cut = Resource::Generated(10000);
    cut.cutAfter = 5000;  // then close-notify: an orderly end before the length
    secure.Serve("/cut.bin", cut);
    // The last record is cut in two and the socket closed without close-notify.
    secure.Route("/torn.bin", Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n0123456789")
                                  .CutRecord("abcdefghij"));
    // Without a Content-Length the same torn end counts as done with the 10 bytes received,
    // whereas with a length of 30 it is a receive error.
    secure.Route("/torn-nolength.bin",
                 Reply::Raw("HTTP/1.1 200 OK\r\n\r\n0123456789").CutRecord("abcdefghij"));
    const std::vector<testing::ExpectedRow> outcomes = {
        {"/ok.bin", "終了", UrlState::Done, "ok.bin", "secret body"},
        {"/missing.bin", "ｴﾗｰ(404)", UrlState::Failed, "", nullptr},
        {"/cut.bin", "途中終了(5.00/10.00Kb)", UrlState::Failed, "cut.bin", nullptr},
        {"/torn.bin", "受信ｴﾗｰ", UrlState::Failed, "torn.bin", "0123456789"},
        {"/torn-nolength.bin", "終了", UrlState::Done, "torn-nolength.bin", "0123456789"},
    };
    AddRows(secure, outcomes);
    settings.connectionCount = 3;
    RunPass();
    // One storage tree for both schemes: the host folder.
    ExpectRows(HostFolder(secure), outcomes);
    const auto request = secure.Request(0);
    EXPECT_EQ(request.Header("Host"), secure.hostPort());
    EXPECT_EQ(request.tlsServerName, "");
    EXPECT_EQ(request.target.front(), '/');
}

TEST_F(TlsTest, CertificatesThatDoNotVerifyAndServersThatDoNotSpeakTls) {
    TestServer expired(TestCertificate::Expired);
    TestServer wrongName(TestCertificate::WrongName);
    TestServer plain;
    // This server answers in plain text as soon as it accepts, so the https client never gets a
    // TLS handshake.
    plain.Enqueue(Reply::Status(200, "plain text").OnAccept());
    const std::string path = "/x.bin";
    for (TestServer* on : {&expired, &wrongName}) {
        on->Route(path, Reply::Status(200, "x"));
    }
    const int rowExpired = AddRow(expired.Url(path));
    const int rowWrongName = AddRow(wrongName.Url(path));
    const int rowPlain = AddRow("https://" + plain.hostPort() + path);
    // The good certificate names localhost as well: the name is checked, not only the address.
    secure.Route(path, Reply::Status(200, "by name"));
    const int rowByName = AddRow("https://localhost:" + std::to_string(secure.port()) + path);
    RunPass();
    EXPECT_EQ(Status(rowExpired), "証明書ｴﾗｰ");
    EXPECT_EQ(Status(rowWrongName), "証明書ｴﾗｰ");
    EXPECT_EQ(Status(rowPlain), "SSLｴﾗｰ");
    EXPECT_EQ(Status(rowByName), "終了");
    // The name goes out as SNI; an address never does.
    ASSERT_EQ(secure.RequestCount(), 1u);
    EXPECT_EQ(secure.Request(0).tlsServerName, "localhost");
    for (int row : {rowExpired, rowWrongName, rowPlain}) {
        EXPECT_EQ(list.GetState(row), UrlState::Failed);
        EXPECT_EQ(SavedPath(row), "");
    }
    // Both certificate failures come before a request is written, so neither server records one
    // and nothing is saved.
    EXPECT_EQ(expired.RequestCount(), 0u);
    EXPECT_EQ(wrongName.RequestCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(HostFolder(expired) + path));
}

// By name the certificate's DNS names decide: a trusted certificate for another name is refused
// after the handshake reached the server, before any request.
TEST_F(TlsTest, CertificateForAnotherNameIsRefusedByName) {
    TestServer wrongName(TestCertificate::WrongName);
    const std::string path = "/x.bin";
    wrongName.Route(path, Reply::Status(200, "x"));
    // The URL names localhost, so the WrongName certificate is checked against that name rather
    // than against an address.
    const int row = AddRow("https://localhost:" + std::to_string(wrongName.port()) + path);
    RunPass();
    EXPECT_EQ(Status(row), "証明書ｴﾗｰ");
    EXPECT_EQ(list.GetState(row), UrlState::Failed);
    EXPECT_EQ(SavedPath(row), "");
    EXPECT_GE(wrongName.ConnectionCount(), 1u);
    EXPECT_EQ(wrongName.RequestCount(), 0u);
    EXPECT_FALSE(
        std::filesystem::exists(store + "/localhost_" + std::to_string(wrongName.port()) + path));
}

TEST_F(TlsTest, UntrustedCertificateIsRefused) {
    // Without the test CA the good certificate has no trusted issuer.
    settings.caFile.clear();
    secure.Route("/x.bin", Reply::Status(200, "x"));
    const int row = AddRow(secure.Url("/x.bin"));
    RunPass();
    EXPECT_EQ(Status(row), "証明書ｴﾗｰ");
    EXPECT_EQ(secure.RequestCount(), 0u);
}

TEST_F(TlsTest, CutDownloadIsResumedOverHttps) {
    const int64_t length = 300000;
    Resource cut = Resource::Generated(length, "\"v1\"");
    cut.cutAfter = 120000;
    secure.Serve("/big.bin", cut);
    const int row = AddRow(secure.Url("/big.bin"));
    RunPass();
    // The first pass stops at 120000 of 300000 bytes, shown as 120.00/300.00Kb.
    EXPECT_EQ(Status(row), "途中終了(120.00/300.00Kb)");

    secure.Serve("/big.bin", Resource::Generated(length, "\"v1\""));
    const size_t before = secure.RequestCount();
    RunPass();
    EXPECT_EQ(Status(row), "終了");
    EXPECT_EQ(ReadFile(SavedPath(row)), test::PatternText(0, length));
    // Resuming takes exactly two requests, a HEAD and then a ranged GET. The Range starts at
    // 115904 = 120000 − 4096, so the last 4096 bytes held are fetched again, and it ends at length
    // − 1 = 299999.
    ASSERT_EQ(secure.RequestCount(), before + 2);
    EXPECT_EQ(secure.Request(before).method, "HEAD");
    // The end of the partial file is asked for again and compared before it is continued.
    EXPECT_EQ(secure.Request(before + 1).Header("Range"), "bytes=115904-299999");
}

TEST_F(TlsTest, FileFetchedOverHttpIsResumedOverHttps) {
    // Both schemes on one port number cannot be had; the same host folder can.
    const std::string folder = HostFolder(secure);
    // A 5000-byte file of the same pattern sits where an earlier download would have left it, and
    // the pass must continue it to the 9000 bytes served.
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/big.bin", test::PatternText(0, 5000));
    secure.Serve("/big.bin", Resource::Generated(9000, "\"v\""));
    const int row = AddRow(secure.Url("/big.bin"));
    RunPass();
    EXPECT_EQ(Status(row), "終了");
    EXPECT_EQ(ReadFile(folder + "/big.bin"), test::PatternText(0, 9000));
}

TEST_F(TlsTest, RedirectsAcrossSchemesDropTheRefererAfterADowngrade) {
    server.Route("/a", Reply::Status(302, "", "Location: " + secure.Url("/b") + "\r\n"));
    secure.Route("/b", Reply::Status(301, "", "Location: " + server.Url("/c") + "\r\n"));
    server.Route("/c", Reply::Status(200, "final"));
    // The chain runs http /a, then https /b, then http /c. The row's http Referer reaches /a and
    // the https hop, but none is sent to /c after the downgrade.
    const int row = AddRow(server.Url("/a"), "http://page/");
    // An https page as Referer is not told to a plain server at all.
    server.Route("/d", Reply::Status(200, "d"));
    const int secureReferer = AddRow(server.Url("/d"), "https://page/");
    settings.connectionCount = 1;
    RunPass();
    EXPECT_EQ(Status(row), "終了");
    EXPECT_EQ(SavedPath(row), HostFolder(server) + "/c");
    EXPECT_EQ(Status(secureReferer), "終了");
    ASSERT_EQ(secure.RequestCount(), 1u);
    EXPECT_EQ(secure.Request(0).Header("Referer"), "http://page/");
    // Among the plain server's requests only /a may carry a Referer: /c follows the downgrade, and
    // /d's Referer is an https page.
    for (const auto& request : server.Requests()) {
        SCOPED_TRACE(request.path);
        EXPECT_EQ(request.HasHeader("Referer"), request.path == "/a");
    }
}

TEST_F(TlsTest, HttpsThroughTheProxyGoesThroughATunnel) {
    TestServer proxy;
    // The proxy tunnels its first request to the secure server and answers the second with 407, so
    // the second row fails with the proxy's status.
    proxy.Enqueue(Reply::Tunnel(secure.port()));
    proxy.Enqueue(Reply::Status(407, "no"));
    secure.Route("/ok.bin", Reply::Status(200, "tunnelled"));
    settings.envFlags |= EnvUseProxy;
    settings.proxyName = "127.0.0.1";
    settings.proxyPort = proxy.port();
    settings.connectionCount = 1;
    const int row = AddRow(secure.Url("/ok.bin"));
    const int refused = AddRow(secure.Url("/other.bin"));
    RunPass();
    EXPECT_EQ(Status(row), "終了");
    EXPECT_EQ(ReadFile(SavedPath(row)), "tunnelled");
    EXPECT_EQ(Status(refused), "ｴﾗｰ(407)");
    ASSERT_EQ(proxy.RequestCount(), 2u);
    // The CONNECT carries only Host and User-Agent, with the origin's host:port as both the target
    // and the Host.
    EXPECT_EQ(proxy.Request(0).raw, "CONNECT " + secure.hostPort() +
                                        " HTTP/1.1\r\nHost: " + secure.hostPort() +
                                        "\r\nUser-Agent: KUREN/1.7 (Kuren)\r\n\r\n");
    // Inside the tunnel the origin gets an ordinary request.
    ASSERT_EQ(secure.RequestCount(), 1u);
    EXPECT_EQ(secure.Request(0).target, "/ok.bin");
    EXPECT_EQ(secure.Request(0).Header("Host"), secure.hostPort());
}

TEST_F(TlsTest, HandshakeWaitsAreCancelledAndTimedOut) {
    // The server accepts and then stays silent, so the client is left waiting in the handshake.
    secure.Enqueue(Reply().Silence().OnAccept());
    const int row = AddRow(secure.Url("/never.bin"));
    CPassDriver pass(list, settings, PassOptions());
    ASSERT_TRUE(pass.StartRun().started);
    // Cancelling only after the server saw the connection makes the cancel land during the
    // handshake wait.
    ASSERT_TRUE(secure.WaitForConnections(1));
    pass.CancelAll();
    pass.RunToEnd();
    EXPECT_EQ(Status(row), "ｷｬﾝｾﾙ");

    secure.Enqueue(Reply().Silence().OnAccept());
    // The second pass reruns the same row with a one-second timeout against another silent
    // connection.
    settings.timeoutSeconds = 1;
    RunPass();
    EXPECT_EQ(Status(row), "ﾀｲﾑｱｳﾄ");
}

TEST(TlsRouteTest, HttpsRoutes) {
    CAppSettings settings;
    struct Case {
        const char* url;
        bool proxied;
        const char* connectHost;
        int connectPort;
        const char* target;
        const char* serverName;
        const char* tunnel;
    };
    // Rows: an uppercase scheme is accepted, user-info is dropped, an empty port means 443 and
    // port 0 stays 0. Through the proxy, https connects to the proxy and names the origin with an
    // explicit port as the tunnel target. Plain http sends the absolute URL and uses no TLS.
    const Case cases[] = {
        {"https://h/a?b", false, "h", 443, "/a?b", "h", ""},
        {"HTTPS://h:8443/a", false, "h", 8443, "/a", "h", ""},
        {"https://u@h:/a", false, "h", 443, "/a", "h", ""},
        {"https://h:0/a", false, "h", 0, "/a", "h", ""},
        {"https://h/a", true, "proxy", 8080, "/a", "h", "h:443"},
        {"https://h:99/a", true, "proxy", 8080, "/a", "h", "h:99"},
        {"http://h/a", true, "proxy", 8080, "http://h/a", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // settings is shared across rows, so every field a row depends on is set again each time.
        settings.envFlags = c.proxied ? static_cast<uint32_t>(EnvUseProxy) : 0u;
        settings.proxyName = "proxy";
        settings.proxyPort = 8080;
        CRoute route = ChooseRoute(CUrlParts::Split(c.url), settings);
        EXPECT_EQ(route.connectHost, c.connectHost);
        EXPECT_EQ(route.connectPort, c.connectPort);
        EXPECT_EQ(route.requestTarget, c.target);
        EXPECT_EQ(route.serverName, c.serverName);
        EXPECT_EQ(route.tunnelTarget, c.tunnel);
        EXPECT_EQ(route.tls, std::string(c.serverName) != "");
    }
}

// A real forward proxy: tinyproxy on a free loopback port, started and ended by the test.
class TinyproxyTest : public TlsTest {
  protected:
    void SetUp() override {
        TlsTest::SetUp();
        // Only executability is checked, and when both paths qualify the later one wins.
        const char* candidates[] = {"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy"};
        for (const char* candidate : candidates) {
            if (access(candidate, X_OK) == 0) {
                program_ = candidate;
            }
        }
        if (program_.empty()) {
            GTEST_SKIP() << "tinyproxy is not installed (scripts/setup installs it)";
        }
        port_ = test::ClosedPort();
        const std::string config = root + "/tinyproxy.conf";
        // The configuration makes the proxy listen on, and accept only from, loopback at the
        // chosen port.
        std::ofstream(config) << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\n"
                              << "Allow 127.0.0.1\nLogLevel Critical\nMaxClients 10\n";
        pid_ = fork();
        if (pid_ == 0) {
            // The child replaces itself with the proxy; if exec fails, _exit(127) keeps it from
            // running the rest of the test.
            execl(program_.c_str(), program_.c_str(), "-d", "-c", config.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid_, 0);
        // The test goes on only once a connection to the port succeeds.
        ASSERT_TRUE(WaitUntilListening()) << "tinyproxy did not start listening";
    }
    void TearDown() override {
        // pid_ stays -1 when the test was skipped before forking, so nothing is signalled then;
        // waitpid reaps the child.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        TlsTest::TearDown();
    }

    // Polls the port for at most ten seconds.
    bool WaitUntilListening() const {
        // 100 attempts with a 100 ms pause make up the ten seconds, and a child that has already
        // exited ends the wait early with false.
        for (int attempt = 0; attempt < 100; ++attempt) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(port_));
            // Each attempt uses a fresh socket, closed whether or not the connect worked.
            const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(fd);
            if (up) {
                return true;
            }
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                return false;
            }
            poll(nullptr, 0, 100);
        }
        return false;
    }

    std::string program_;
    int port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(TinyproxyTest, HttpsDownloadThroughARealProxy) {
    const int64_t length = 200000;
    secure.Serve("/big.bin", Resource::Generated(length, "\"t\""));
    // The tunnel now runs through the real proxy, and the origin must still see one request with a
    // plain path.
    settings.envFlags |= EnvUseProxy;
    settings.proxyName = "127.0.0.1";
    settings.proxyPort = port_;
    const int row = AddRow(secure.Url("/big.bin"));
    RunPass();
    EXPECT_EQ(Status(row), "終了");
    EXPECT_EQ(ReadFile(SavedPath(row)), test::PatternText(0, length));
    ASSERT_EQ(secure.RequestCount(), 1u);
    EXPECT_EQ(secure.Request(0).target, "/big.bin");
}

}  // namespace
}  // namespace kuren
