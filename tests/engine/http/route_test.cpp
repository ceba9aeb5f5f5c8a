#include "engine/http/route.h"

#include <gtest/gtest.h>

namespace kuren {
namespace {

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
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAppSettings settings;
        settings.envFlags = c.useProxy ? uint32_t{EnvUseProxy} : 0u;
        settings.proxyName = "proxy.local";
        settings.proxyPort = 3128;
        settings.noProxyDomain = c.noProxyDomain;
        CUrlParts parts = CUrlParts::Split(c.url);
        ASSERT_TRUE(parts.ok());
        CRoute route = ChooseRoute(parts, settings);
        EXPECT_EQ(route.connectHost, c.connectHost);
        EXPECT_EQ(route.connectPort, c.connectPort);
        EXPECT_EQ(route.requestTarget, c.requestTarget);
    }
}

TEST(RouteTest, ProxySettingsWithoutTheFlagAreIgnored) {
    CAppSettings settings;
    settings.proxyName = "proxy.local";
    settings.proxyPort = 3128;
    CRoute route = ChooseRoute(CUrlParts::Split("http://h/x"), settings);
    EXPECT_EQ(route.connectHost, "h");
    EXPECT_EQ(route.connectPort, 80);
    EXPECT_EQ(route.requestTarget, "/x");
}

TEST(RouteTest, HostLineLeavesUserInfoOut) {
    EXPECT_EQ(HostWithoutUserInfo("example.jp:8080"), "example.jp:8080");
    EXPECT_EQ(HostWithoutUserInfo("user:pw@example.jp:8080"), "example.jp:8080");
    EXPECT_EQ(HostWithoutUserInfo("a@b@example.jp"), "example.jp");
    EXPECT_EQ(HostWithoutUserInfo("a@"), "");
}

}  // namespace
}  // namespace kuren
