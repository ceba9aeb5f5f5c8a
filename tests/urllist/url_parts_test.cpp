/*
 * Tests CUrlParts::Split, which takes an http or https URL apart into host, normalised url, path
 * with query, file name and plainPath without the query. The tests also check that HostOf gives
 * the same host as Split. The fragment is cut first, the host ends at "/", "?" or "#", and the
 * file name is the last path segment before the first "?". Refused texts give ok() false, the
 * error "URLｴﾗｰ", an empty url and an empty host.
 */
#include "urllist/url_parts.h"

#include <gtest/gtest.h>

namespace kuren {
namespace {

TEST(UrlPartsTest, SplitTable) {
    struct Case {
        std::string text;
        std::string host, url, path, fileName, plainPath;
    } cases[] = {
        {"http://host", "host", "http://host/", "/", "", "/"},
        {"http://host/", "host", "http://host/", "/", "", "/"},
        {"http://host/a/b", "host", "http://host/a/b", "/a/b", "b", "/a/b"},
        {"http://host/a/", "host", "http://host/a/", "/a/", "", "/a/"},
        {"HTTP://Host:8080/x.jpg", "Host:8080", "HTTP://Host:8080/x.jpg", "/x.jpg", "x.jpg",
         "/x.jpg"},
        {"http://user@h/i.gif", "user@h", "http://user@h/i.gif", "/i.gif", "i.gif", "/i.gif"},
        // A slash in the query does not change the file name.
        {"http://h/cgi/a.cgi?u=/b/c.jpg", "h", "http://h/cgi/a.cgi?u=/b/c.jpg",
         "/cgi/a.cgi?u=/b/c.jpg", "a.cgi", "/cgi/a.cgi"},
        {"http://h/dir/?x=1", "h", "http://h/dir/?x=1", "/dir/?x=1", "", "/dir/"},
        // The fragment goes before anything else is taken.
        {"http://h/a/b.html#sec/x", "h", "http://h/a/b.html", "/a/b.html", "b.html", "/a/b.html"},
        {"http://h/p?q#f", "h", "http://h/p?q", "/p?q", "p", "/p"},
        {"http://h#f/x", "h", "http://h/", "/", "", "/"},
        // The host ends at a fragment or a query too; the path then starts with the "/" put
        // in front of the query.
        {"http://h#f", "h", "http://h/", "/", "", "/"},
        {"http://h?page=3", "h", "http://h/?page=3", "/?page=3", "", "/"},
        {"http://h:81?a=/b/c.jpg#x", "h:81", "http://h:81/?a=/b/c.jpg", "/?a=/b/c.jpg", "", "/"},
        // Only the first "?" starts the query.
        {"http://h/a.cgi?x=1?y=/z.jpg", "h", "http://h/a.cgi?x=1?y=/z.jpg", "/a.cgi?x=1?y=/z.jpg",
         "a.cgi", "/a.cgi"},
        {"http://h/d/??", "h", "http://h/d/??", "/d/??", "", "/d/"},
    };
    for (const auto& c : cases) {
        CUrlParts parts = CUrlParts::Split(c.text);
        ASSERT_TRUE(parts.ok()) << c.text;
        EXPECT_EQ(parts.host, c.host) << c.text;
        EXPECT_EQ(parts.url, c.url) << c.text;
        EXPECT_EQ(parts.path, c.path) << c.text;
        EXPECT_EQ(parts.fileName, c.fileName) << c.text;
        EXPECT_EQ(parts.plainPath, c.plainPath) << c.text;
        // HostOf must agree with Split's host for every accepted text.
        EXPECT_EQ(CUrlParts::HostOf(c.text), c.host) << c.text;
    }
}

TEST(UrlPartsTest, RefusedTexts) {
    // Texts are refused for an empty host (also when "#" or "?" follows the scheme at once),
    // another scheme, a leading blank, or a single slash after the colon.
    for (const char* text :
         {"", "http:/", "http://", "http:///a", "https://", "https:///a", "httpss://h/", "ftp://h/",
          " http://h/", "http:/h/", "http://#f/x", "http://?q=1", "http://#", "https://?q=1"}) {
        CUrlParts parts = CUrlParts::Split(text);
        EXPECT_FALSE(parts.ok()) << text;
        EXPECT_EQ(parts.error, "URLｴﾗｰ") << text;
        EXPECT_EQ(parts.url, "") << text;
        EXPECT_EQ(CUrlParts::HostOf(text), "") << text;
    }
}

TEST(UrlPartsTest, HttpsSplitsLikeHttpAndKeepsItsScheme) {
    // The scheme is matched in any case and kept as written in url, while the scheme field records
    // which of the two was found.
    struct Case {
        std::string text;
        UrlScheme scheme;
        std::string host, url, path, fileName;
    } cases[] = {
        {"https://host", UrlScheme::Https, "host", "https://host/", "/", ""},
        {"HTTPS://Host:8443/a/x.jpg?q#f", UrlScheme::Https, "Host:8443",
         "HTTPS://Host:8443/a/x.jpg?q", "/a/x.jpg?q", "x.jpg"},
        {"Https://h/a/", UrlScheme::Https, "h", "Https://h/a/", "/a/", ""},
        {"http://h/a", UrlScheme::Http, "h", "http://h/a", "/a", "a"},
    };
    for (const auto& c : cases) {
        CUrlParts parts = CUrlParts::Split(c.text);
        ASSERT_TRUE(parts.ok()) << c.text;
        EXPECT_EQ(parts.scheme, c.scheme) << c.text;
        EXPECT_EQ(parts.host, c.host) << c.text;
        EXPECT_EQ(parts.url, c.url) << c.text;
        EXPECT_EQ(parts.path, c.path) << c.text;
        EXPECT_EQ(parts.fileName, c.fileName) << c.text;
        EXPECT_EQ(CUrlParts::HostOf(c.text), c.host) << c.text;
    }
    // DefaultPort gives 80 for http and 443 for https.
    EXPECT_EQ(DefaultPort(UrlScheme::Http), 80);
    EXPECT_EQ(DefaultPort(UrlScheme::Https), 443);
}

TEST(UrlPartsTest, DigitInName) {
    // Only the file name counts, so digits in a directory or the query give false, as does a text
    // that is not a URL.
    struct Case {
        const char* url;
        bool digit;
    } cases[] = {
        {"http://h/img01.jpg", true}, {"http://h/2004/a.jpg", false}, {"http://h/a.jpg?p=1", false},
        {"http://h/", false},         {"http://h/v2", true},          {"nourl3.jpg", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasDigitInName(c.url), c.digit) << c.url;
    }
}

}  // namespace
}  // namespace kuren
