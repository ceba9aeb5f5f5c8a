/*
 * Checks the exact request bytes that BuildRequest produces for each RequestKind. The tests cover
 * header order, the HTTP version chosen by keepAlive, the Range and If-Range block taken from the
 * response info, User-Agent choice by id, and proxy absolute-form targets. They also cover how
 * bytes that could break the head are percent-encoded or dropped. Classic() turns keepAlive off,
 * and Job fills a CRequestJob with a default host.
 */
#include "engine/http/http_request.h"

#include <gtest/gtest.h>

#include "engine/http/http_response.h"

namespace kuren {
namespace {

// One connection per URL: the classic request bytes.
CAppSettings Classic() {
    CAppSettings settings;
    settings.keepAlive = false;
    return settings;
}

// CRequestJob takes host, target and referer in that order, so the parameters are reordered here
// to let most tests pass only a target.
CRequestJob Job(std::string_view target, std::string_view referer = "",
                std::string_view host = "www.example.jp") {
    return CRequestJob{host, target, referer};
}

// With keepAlive off, PlainGet is HTTP/1.0. RangedGet and Head use HTTP/1.1 with an empty From
// line, and RangedGet also asks for Connection: Close. The Range end is rangeEnd - 1, so 5000
// gives 4999.
TEST(HttpRequestTest, ThreeKindsWithDefaults) {
    CAppSettings settings = Classic();
    HttpResponseInfo response;
    response.etag = "\"abc\"";
    response.rangeEnd = 5000;
    EXPECT_EQ(BuildRequest(RequestKind::PlainGet, Job("/a/b.zip"), response, 0, settings),
              "GET /a/b.zip HTTP/1.0\r\n"
              "User-Agent: KUREN/1.7 (Kuren)\r\n"
              "Host: www.example.jp\r\n\r\n");
    EXPECT_EQ(BuildRequest(RequestKind::RangedGet, Job("/a/b.zip"), response, 4096, settings),
              "GET /a/b.zip HTTP/1.1\r\n"
              "From: \r\n"
              "Connection: Close\r\n"
              "If-Range: \"abc\"\r\n"
              "Range: bytes=4096-4999\r\n"
              "User-Agent: KUREN/1.7 (Kuren)\r\n"
              "Host: www.example.jp\r\n\r\n");
    EXPECT_EQ(BuildRequest(RequestKind::Head, Job("/a/b.zip"), response, 4096, settings),
              "HEAD /a/b.zip HTTP/1.1\r\n"
              "From: \r\n"
              "User-Agent: KUREN/1.7 (Kuren)\r\n"
              "Host: www.example.jp\r\n\r\n");
}

// The cookie line goes after Accept-Language and just before Host. A cookie value that contains CR
// LF is left out whole rather than escaped.
TEST(HttpRequestTest, CookieLineGoesBeforeHostAndNeverBreaksTheHead) {
    CAppSettings settings = Classic();
    settings.acceptLanguage = "ja";
    CRequestJob job = Job("/a.jpg");
    job.cookieLine = "sid=abc; lang=ja";
    EXPECT_EQ(BuildRequest(RequestKind::PlainGet, job, HttpResponseInfo{}, 0, settings),
              "GET /a.jpg HTTP/1.0\r\n"
              "User-Agent: KUREN/1.7 (Kuren)\r\n"
              "Accept-Language: ja\r\n"
              "Cookie: sid=abc; lang=ja\r\n"
              "Host: www.example.jp\r\n\r\n");
    job.cookieLine = "sid=abc\r\nX-Injected: 1";
    EXPECT_EQ(
        BuildRequest(RequestKind::PlainGet, job, HttpResponseInfo{}, 0, settings).find("Cookie"),
        std::string::npos);
}

// Default settings keep the connection alive. PlainGet becomes HTTP/1.1, and RangedGet drops
// Connection: Close. HEAD comes out byte for byte the same in both modes, and a bracketed IPv6
// host with a port passes through unchanged.
TEST(HttpRequestTest, KeptAliveEveryFormIsHttp11WithoutClose) {
    CAppSettings settings;
    ASSERT_TRUE(settings.keepAlive);
    HttpResponseInfo response;
    response.etag = "\"abc\"";
    response.rangeEnd = 5000;
    EXPECT_EQ(BuildRequest(RequestKind::PlainGet, Job("/a/b.zip"), response, 0, settings),
              "GET /a/b.zip HTTP/1.1\r\n"
              "User-Agent: KUREN/1.7 (Kuren)\r\n"
              "Host: www.example.jp\r\n\r\n");
    EXPECT_EQ(BuildRequest(RequestKind::RangedGet, Job("/a/b.zip"), response, 4096, settings),
              "GET /a/b.zip HTTP/1.1\r\n"
              "From: \r\n"
              "If-Range: \"abc\"\r\n"
              "Range: bytes=4096-4999\r\n"
              "User-Agent: KUREN/1.7 (Kuren)\r\n"
              "Host: www.example.jp\r\n\r\n");
    EXPECT_EQ(BuildRequest(RequestKind::Head, Job("/a/b.zip"), response, 4096, settings),
              BuildRequest(RequestKind::Head, Job("/a/b.zip"), response, 4096, Classic()));
    EXPECT_EQ(
        BuildRequest(RequestKind::PlainGet, Job("/x", "", "[::1]:8080"), response, 0, settings),
        "GET /x HTTP/1.1\r\nUser-Agent: KUREN/1.7 (Kuren)\r\nHost: [::1]:8080\r\n\r\n");
}

// A userAgentId of 1 or 2 selects another User-Agent text. A referer goes before User-Agent, and
// Accept-Language goes after it.
TEST(HttpRequestTest, UserAgentRefererAndLanguageInTheirOrder) {
    CAppSettings settings = Classic();
    HttpResponseInfo response;
    settings.userAgentId = 1;
    settings.acceptLanguage = "ja,en";
    EXPECT_EQ(BuildRequest(RequestKind::PlainGet, Job("/"), response, 0, settings),
              "GET / HTTP/1.0\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n"
              "Accept-Language: ja,en\r\n"
              "Host: www.example.jp\r\n\r\n");
    settings.userAgentId = 2;
    EXPECT_EQ(BuildRequest(RequestKind::PlainGet, Job("/", "http://r.example/p.html"), response, 0,
                           settings),
              "GET / HTTP/1.0\r\n"
              "Referer: http://r.example/p.html\r\n"
              "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; ja-JP; rv:1.4) "
              "Gecko/20030624 Netscape/7.1 (ax)\r\n"
              "Accept-Language: ja,en\r\n"
              "Host: www.example.jp\r\n\r\n");
}

// For a proxy the target is the whole URL, query included, and Host keeps the port.
TEST(HttpRequestTest, ProxiedRequestCarriesWholeUrlAndHostWithPort) {
    CAppSettings settings = Classic();
    HttpResponseInfo response;
    EXPECT_EQ(BuildRequest(RequestKind::PlainGet,
                           Job("http://www.example.jp:8080/f?q=1", "", "www.example.jp:8080"),
                           response, 0, settings),
              "GET http://www.example.jp:8080/f?q=1 HTTP/1.0\r\n"
              "User-Agent: KUREN/1.7 (Kuren)\r\n"
              "Host: www.example.jp:8080\r\n\r\n");
}

// The start 4294967296 and the end 5368709119 both need more than 32 bits. A rangeEnd of -1 gives
// the open form "10-". An empty ETag leaves out If-Range, and percent signs in the ETag are copied
// as plain text.
TEST(HttpRequestTest, RangeLineIsSixtyFourBitAndNeverMalformed) {
    CAppSettings settings = Classic();
    struct Case {
        const char* name;
        const char* etag;
        int64_t rangeEnd;
        int64_t existing;
        const char* block;
    } cases[] = {
        {"5 GiB resource", "\"e\"", 5368709120, 4294967296,
         "If-Range: \"e\"\r\nRange: bytes=4294967296-5368709119\r\n"},
        {"ETag but no length", "\"e\"", -1, 10, "If-Range: \"e\"\r\nRange: bytes=10-\r\n"},
        {"HEAD learned nothing", "", -1, 10, "Range: bytes=10-\r\n"},
        {"ETag with a percent sign", "W/\"%d%s\"", 100, 10,
         "If-Range: W/\"%d%s\"\r\nRange: bytes=10-99\r\n"},
        {"ETag with CR LF is left out", "\"a\"\r\nX-Evil: 1", 100, 10, "Range: bytes=10-99\r\n"},
        // A TAB is allowed inside a header value: the validator goes back exactly as received.
        {"ETag with a TAB is sent as received", "\"a\tb\"", 100, 10,
         "If-Range: \"a\tb\"\r\nRange: bytes=10-99\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponseInfo response;
        response.etag = c.etag;
        response.rangeEnd = c.rangeEnd;
        EXPECT_EQ(BuildRequest(RequestKind::RangedGet, Job("/f"), response, c.existing, settings),
                  std::string("GET /f HTTP/1.1\r\nFrom: \r\nConnection: Close\r\n") + c.block +
                      "User-Agent: KUREN/1.7 (Kuren)\r\nHost: www.example.jp\r\n\r\n");
    }
}

// In the target, a space becomes %20, UTF-8 bytes and CR LF are percent-encoded and a TAB becomes
// %09, while the %41 already present is kept. A referer or Accept-Language value that contains a
// line break is dropped entirely, but the host is escaped.
TEST(HttpRequestTest, UnsafeBytesNeverReachTheWireRaw) {
    CAppSettings settings = Classic();
    HttpResponseInfo response;
    settings.acceptLanguage = "ja\r\nX-Injected: 1";
    std::string request = BuildRequest(
        RequestKind::PlainGet, Job("/a b/\xE3\x81\x82\r\nX: y?q=%41\t", "http://r/\nX-Evil: 1"),
        response, 0, settings);
    EXPECT_EQ(request,
              "GET /a%20b/%E3%81%82%0D%0AX:%20y?q=%41%09 HTTP/1.0\r\n"
              "User-Agent: KUREN/1.7 (Kuren)\r\n"
              "Host: www.example.jp\r\n\r\n");
    EXPECT_EQ(
        BuildRequest(RequestKind::PlainGet, Job("/", "", "h\r\nX: 1"), response, 0, Classic()),
        "GET / HTTP/1.0\r\nUser-Agent: KUREN/1.7 (Kuren)\r\nHost: h%0D%0AX:%201\r\n\r\n");
}

// Ids below or above the known range fall back to the default User-Agent text of id 0.
TEST(HttpRequestTest, OutOfRangeUserAgentIdUsesTheFirst) {
    EXPECT_EQ(UserAgentText(7), "KUREN/1.7 (Kuren)");
    EXPECT_EQ(UserAgentText(-1), "KUREN/1.7 (Kuren)");
}

}  // namespace
}  // namespace kuren
