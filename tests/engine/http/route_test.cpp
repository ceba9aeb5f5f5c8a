/*
 * Checks ChooseRoute, which turns a split URL and the proxy settings into the host and port to
 * connect to and the request target, plus the host:port helpers it relies on. Direct requests send
 * only the path, while proxied plain-http requests send the absolute URL. https adds a certificate
 * name and, through a proxy, a tunnel target. A connectPort of 0 is how a refused port shows.
 */
#include "engine/http/route.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/http/host_port.h"

namespace kuren {
namespace {

// One row of the direct-or-proxy table; noProxyDomain is the exemption suffix, and a connectPort
// of 0 means the port was refused.
struct RouteCase {
    const char* name;
    const char* url;
    bool useProxy;
    const char* noProxyDomain;
    const char* connectHost;
    int connectPort;
    const char* requestTarget;
};

TEST(RouteTest, ChoosesProxyOrDirectHostPortAndTarget) {
    const RouteCase cases[] = {
        {"direct, no port", "http://www.example.jp/a/b.zip?x=1", false, "", "www.example.jp", 80,
         "/a/b.zip?x=1"},
        {"direct, bare host", "http://example.jp", false, "", "example.jp", 80, "/"},
        {"direct, port", "http://example.jp:8080/f", false, "", "example.jp", 8080, "/f"},
        // Port 0 there is no port to reach: refused (0), never some other port.
        {"direct, port 0 is refused", "http://example.jp:0/f", false, "", "example.jp", 0, "/f"},
        {"direct, port not a number is refused", "http://example.jp:abc/f", false, "", "example.jp",
         0, "/f"},
        {"direct, port with more after it is refused", "http://example.jp:80x/f", false, "",
         "example.jp", 0, "/f"},
        {"direct, huge port is refused", "http://example.jp:99999999999/f", false, "", "example.jp",
         0, "/f"},
        {"direct, port past 65535 is refused", "http://example.jp:65536/f", false, "", "example.jp",
         0, "/f"},
        {"direct, empty port is 80", "http://example.jp:/f", false, "", "example.jp", 80, "/f"},
        {"user-info: the host after the last @", "http://user:pw@example.jp:8080/f", false, "",
         "example.jp", 8080, "/f"},
        {"user-info with an @ and a colon in it", "http://a:b@evil.example:81@example.jp/f", false,
         "", "example.jp", 80, "/f"},
        {"proxy, user-info left out of the target", "http://user:pw@example.jp:8080/f?q", true, "",
         "proxy.local", 3128, "http://example.jp:8080/f?q"},
        {"proxy, port kept in the url", "http://example.jp:8080/f?q", true, "", "proxy.local", 3128,
         "http://example.jp:8080/f?q"},
        {"proxy, fragment dropped", "http://example.jp/f#top", true, "", "proxy.local", 3128,
         "http://example.jp/f"},
        {"exempt by plain suffix", "http://intra.example.jp/f", true, "example.jp",
         "intra.example.jp", 80, "/f"},
        {"exempt without a dot boundary", "http://myexample.jp/f", true, "example.jp",
         "myexample.jp", 80, "/f"},
        {"suffix compared with the port", "http://a.example.jp:81/f", true, "example.jp:81",
         "a.example.jp", 81, "/f"},
        {"port breaks the suffix", "http://a.example.jp:81/f", true, "example.jp", "proxy.local",
         3128, "http://a.example.jp:81/f"},
        {"other case is not exempt", "http://a.EXAMPLE.jp/f", true, "example.jp", "proxy.local",
         3128, "http://a.EXAMPLE.jp/f"},
        {"host shorter than the setting is exempt", "http://a.jp/f", true, "longer.example.jp",
         "a.jp", 80, "/f"},
        {"IPv6 literal with port", "http://[2001:db8::1]:8080/a.jpg", false, "", "[2001:db8::1]",
         8080, "/a.jpg"},
        {"IPv6 literal without port", "http://[::1]/x", false, "", "[::1]", 80, "/x"},
        {"IPv6 literal, junk after the bracket is refused", "http://[::1]8080/x", false, "",
         "[::1]", 0, "/x"},
        {"IPv6 literal through the proxy", "http://[::1]:81/x", true, "", "proxy.local", 3128,
         "http://[::1]:81/x"},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAppSettings settings;
        // The proxy is used only when EnvUseProxy is set, so proxy.local:3128 appears only in rows
        // that go through it.
        settings.envFlags = c.useProxy ? uint32_t{EnvUseProxy} : 0u;
        settings.proxyName = "proxy.local";
        settings.proxyPort = 3128;
        // The exemption rows show a case-sensitive suffix test on the host together with its port
        // and no dot boundary. example.jp exempts myexample.jp, but a.example.jp:81 needs
        // example.jp:81.
        settings.noProxyDomain = c.noProxyDomain;
        CUrlParts parts = CUrlParts::Split(c.url);
        ASSERT_TRUE(parts.ok());
        CRoute route = ChooseRoute(parts, settings);
        EXPECT_EQ(route.connectHost, c.connectHost);
        EXPECT_EQ(route.connectPort, c.connectPort);
        EXPECT_EQ(route.requestTarget, c.requestTarget);
    }
}

TEST(RouteTest, HttpsNamesTheCertificateAndTheTunnel) {
    struct Case {
        const char* url;
        bool useProxy;
        const char* serverName;
        const char* tunnelTarget;
        const char* connectHost;
        int connectPort;
    } cases[] = {
        {"https://files.example/x", false, "files.example", "", "files.example", 443},
        {"https://[::1]/x", false, "::1", "", "[::1]", 443},
        {"https://[2001:db8::1]:8443/x", true, "2001:db8::1", "[2001:db8::1]:8443", "[::1]", 3128},
        {"https://files.example:8443/x", true, "files.example", "files.example:8443", "[::1]",
         3128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CAppSettings settings;
        settings.envFlags = c.useProxy ? uint32_t{EnvUseProxy} : 0u;
        settings.proxyName = "[::1]";  // a proxy may be an IPv6 literal too
        settings.proxyPort = 3128;
        // The certificate name drops the IPv6 brackets, while the tunnel target keeps them and
        // always carries a port.
        CRoute route = ChooseRoute(CUrlParts::Split(c.url), settings);
        EXPECT_TRUE(route.tls);
        EXPECT_EQ(route.serverName, c.serverName);
        EXPECT_EQ(route.tunnelTarget, c.tunnelTarget);
        EXPECT_EQ(route.connectHost, c.connectHost);
        EXPECT_EQ(route.connectPort, c.connectPort);
        EXPECT_EQ(route.requestTarget, "/x");  // inside a tunnel too: only the path
    }
}

TEST(RouteTest, HostAndPortSplitKnowsBrackets) {
    struct Case {
        const char* text;
        const char* host;
        const char* port;
        bool hasPort;
        bool wellFormed;
    } cases[] = {
        {"example.jp", "example.jp", "", false, true},
        {"example.jp:8080", "example.jp", "8080", true, true},
        {"example.jp:", "example.jp", "", true, true},
        {"[::1]", "[::1]", "", false, true},
        {"[2001:db8::1]:8080", "[2001:db8::1]", "8080", true, true},
        {"[::1]8080", "[::1]", "8080", true, false},
        {"[::1", "[", ":1", true, true},  // no closing bracket: split like any name
        {"", "", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A bracketed host keeps its brackets, and its port is whatever follows. Junk between the
        // closing bracket and the port clears wellFormed. Without a closing bracket the text is
        // split at its first colon, as for a name.
        HostPort split = SplitHostPort(c.text);
        EXPECT_EQ(split.host, c.host);
        EXPECT_EQ(split.port, c.port);
        EXPECT_EQ(split.hasPort, c.hasPort);
        EXPECT_EQ(split.wellFormed, c.wellFormed);
    }
    EXPECT_EQ(WithoutBrackets("[::1]"), "::1");
    EXPECT_EQ(WithoutBrackets("example.jp"), "example.jp");
    // Dotted IPv4 needs four parts, and IPv6 counts with or without brackets, but IPv4 in brackets
    // does not.
    EXPECT_TRUE(IsIpLiteral("127.0.0.1"));
    EXPECT_TRUE(IsIpLiteral("[::1]"));
    EXPECT_TRUE(IsIpLiteral("2001:db8::1"));
    EXPECT_FALSE(IsIpLiteral("[127.0.0.1]"));
    EXPECT_FALSE(IsIpLiteral("localhost"));
    EXPECT_FALSE(IsIpLiteral("1.2.3"));
}

TEST(RouteTest, ProxySettingsWithoutTheFlagAreIgnored) {
    CAppSettings settings;
    settings.proxyName = "proxy.local";
    settings.proxyPort = 3128;
    // proxyName and proxyPort alone do not route through the proxy, because the default flags
    // leave it off.
    CRoute route = ChooseRoute(CUrlParts::Split("http://h/x"), settings);
    EXPECT_EQ(route.connectHost, "h");
    EXPECT_EQ(route.connectPort, 80);
    EXPECT_EQ(route.requestTarget, "/x");
}

TEST(RouteTest, HostLineLeavesUserInfoOut) {
    // Everything up to the last @ is dropped, so a bare trailing @ leaves an empty host.
    EXPECT_EQ(HostWithoutUserInfo("example.jp:8080"), "example.jp:8080");
    EXPECT_EQ(HostWithoutUserInfo("user:pw@example.jp:8080"), "example.jp:8080");
    EXPECT_EQ(HostWithoutUserInfo("a@b@example.jp"), "example.jp");
    EXPECT_EQ(HostWithoutUserInfo("a@"), "");
}

}  // namespace
}  // namespace kuren
