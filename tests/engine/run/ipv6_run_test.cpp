/*
 * Runs whole passes against test servers that listen only on the IPv6 loopback address, so every
 * row URL carries a bracketed literal. Each test adds rows to the fixture's list, calls RunPass
 * once, then reads back the row status, the saved path and the file contents. It also checks the
 * requests each server recorded: the Host header, the TLS server name, and the exact bytes a proxy
 * received.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/run/pass_driver.h"
#include "engine/run/run_fixture.h"
#include "support/test_server.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

using test::LoopbackAddress;
using test::Reply;
using test::TestCertificate;
using test::TestServer;

// Whole passes against servers that listen on ::1 only.
class Ipv6RunTest : public testing::RunTest {
  protected:
    // The storage folder of "[::1]:PORT": the colons become "_", the brackets stay.
    std::string HostFolder(const TestServer& on) const {
        // For example, a server on port 8080 maps to store + "/[__1]_8080".
        return store + "/[__1]_" + std::to_string(on.port());
    }
};

TEST_F(Ipv6RunTest, LiteralUrlsOverHttpAndHttps) {
    // The HTTP and HTTPS servers both bind ::1 only, so a row can succeed only if the engine
    // connects over IPv6.
    TestServer plain(LoopbackAddress::Ipv6);
    TestServer secure(TestCertificate::Good, LoopbackAddress::Ipv6);
    plain.Route("/a.jpg", Reply::Status(200, "plain six"));
    secure.Route("/x.bin", Reply::Status(200, "secure six"));
    // The test CA file lets the Good certificate pass verification, as a download would require.
    settings.caFile = test::TestCaFile();
    const int a = AddRow(plain.Url("/a.jpg"));
    const int x = AddRow(secure.Url("/x.bin"));
    // This guards the premise of the test: the row URL really holds the bracketed literal, not a
    // host name.
    ASSERT_EQ(plain.Url("/a.jpg"), "http://[::1]:" + std::to_string(plain.port()) + "/a.jpg");
    RunPass();
    EXPECT_EQ(Status(a), "終了");
    EXPECT_EQ(SavedPath(a), HostFolder(plain) + "/a.jpg");
    EXPECT_EQ(ReadFile(SavedPath(a)), "plain six");
    EXPECT_EQ(Status(x), "終了");
    EXPECT_EQ(ReadFile(SavedPath(x)), "secure six");
    ASSERT_EQ(plain.RequestCount(), 1u);
    // The Host header keeps the brackets and the port, exactly as written in the URL authority.
    EXPECT_EQ(plain.Request(0).Header("Host"), "[::1]:" + std::to_string(plain.port()));
    ASSERT_EQ(secure.RequestCount(), 1u);
    EXPECT_EQ(secure.Request(0).Header("Host"), "[::1]:" + std::to_string(secure.port()));
    // An address is never sent as the server name; the certificate's IP entry vouched for it.
    EXPECT_EQ(secure.Request(0).tlsServerName, "");
}

TEST_F(Ipv6RunTest, RefusedPortEndsAtOnceWithConnectError) {
    // Nothing listens on this port, so the connect attempt is refused at once rather than timing
    // out.
    const int port = test::ClosedPort();
    settings.timeoutSeconds = 300;  // waited out, the row would take five minutes
    const int row = AddRow("http://[::1]:" + std::to_string(port) + "/refused.bin");
    RunPass();
    EXPECT_EQ(Status(row), "接続ｴﾗｰ");
    // An empty saved path means no file was created for the failed row.
    EXPECT_EQ(SavedPath(row), "");
}

TEST_F(Ipv6RunTest, ProxyGivenAsAnIpv6Literal) {
    TestServer secure(TestCertificate::Good, LoopbackAddress::Ipv6);
    TestServer proxy(LoopbackAddress::Ipv6);
    TestServer plain(LoopbackAddress::Ipv6);
    // The queued reply answers the first request, the CONNECT, by tunnelling to the HTTPS server's
    // port on ::1.
    proxy.Enqueue(Reply::Tunnel(secure.port(), "::1"));
    // The route key is the absolute-form target, so the proxy itself answers the plain row.
    proxy.Route("http://" + plain.hostPort() + "/p.bin", Reply::Status(200, "proxied"));
    secure.Route("/t.bin", Reply::Status(200, "tunnelled"));
    settings.caFile = test::TestCaFile();
    settings.envFlags |= EnvUseProxy;
    // The proxy name is given in brackets, as in a URL.
    settings.proxyName = "[::1]";
    settings.proxyPort = proxy.port();
    // With a single connection the rows go one after another, so the CONNECT is request 0 and the
    // proxied GET is request 1.
    settings.connectionCount = 1;
    const int tunnelled = AddRow(secure.Url("/t.bin"));
    const int proxied = AddRow(plain.Url("/p.bin"));
    RunPass();
    EXPECT_EQ(Status(tunnelled), "終了");
    EXPECT_EQ(Status(proxied), "終了");
    ASSERT_EQ(proxy.RequestCount(), 2u);
    // These are the exact CONNECT bytes: the authority keeps its brackets in the request line and
    // in Host, followed by the program's User-Agent.
    EXPECT_EQ(proxy.Request(0).raw, "CONNECT " + secure.hostPort() +
                                        " HTTP/1.1\r\nHost: " + secure.hostPort() +
                                        "\r\nUser-Agent: KUREN/1.7 (Kuren)\r\n\r\n");
    EXPECT_EQ(proxy.Request(1).target, "http://" + plain.hostPort() + "/p.bin");
    EXPECT_EQ(proxy.Request(1).Header("Host"), plain.hostPort());
    // The plain server is never contacted because the proxy answered the GET itself.
    EXPECT_EQ(plain.RequestCount(), 0u);
}

}  // namespace
}  // namespace kuren
