/*
 * Tests CCookieJar, which loads cookies from TAB-separated cookie-file lines and from Set-Cookie
 * answers, then builds the Cookie line for a request origin at a given time. Table-driven cases
 * each start a new jar, feed it file content or answers, and compare the CookieLine produced for a
 * URL split into a CookieOrigin. Lines that cannot be read are skipped and reported once through
 * TakeNotice, and answers may add at most kMaxAnswerCookies cookies. ParseCookieDate is checked on
 * its own against the date forms cookies use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/http/cookie_jar.h"
#include "engine/http/cookie_parse.h"
#include "support/temp_folder.h"

namespace kuren {
namespace {

// A fixed clock at 1700000000 s: the expiry 1600000000 below has passed, and 1800000000 has not.
constexpr int64_t kNow = 1700000000;

// Splits a URL into parts and takes the host, path and scheme that cookies are matched against.
CookieOrigin OriginOf(const std::string& url) {
    return CookieOrigin::Of(CUrlParts::Split(url));
}

struct MatchCase {
    const char* what;
    // Seven TAB-separated fields per line: domain, the sub-domain flag, path, secure flag, expiry,
    // name, value.
    const char* file;  // cookies file lines
    const char* url;
    const char* expected;  // the Cookie line
};

// Each case loads one file into a fresh jar and compares the Cookie line for a single URL.
TEST(CookieJarTest, FileCookiesMatchHostPathSchemeAndExpiry) {
    // In the "longer paths first" case, /a/b gives d, /a gives c, then the two "/" cookies keep
    // their line order, b before a; "short" has only six fields and is still read, with an empty
    // value.
    const MatchCase cases[] = {
        {"host-only for exactly its host", "example.com\tFALSE\t/\tFALSE\t0\tid\t1",
         "http://example.com/a.jpg", "id=1"},
        {"host-only not for a sub-domain", "example.com\tFALSE\t/\tFALSE\t0\tid\t1",
         "http://www.example.com/a.jpg", ""},
        {"host compared without case and port", "example.com\tFALSE\t/\tFALSE\t0\tid\t1",
         "http://user@EXAMPLE.com:8080/a.jpg", "id=1"},
        {"domain cookie for its host", "example.com\tTRUE\t/\tFALSE\t0\tid\t1",
         "http://example.com/", "id=1"},
        {"domain cookie for a sub-domain", "example.com\tTRUE\t/\tFALSE\t0\tid\t1",
         "http://img.cdn.example.com/", "id=1"},
        {"leading dot", ".example.com\tTRUE\t/\tFALSE\t0\tid\t1", "http://www.example.com/",
         "id=1"},
        {"not for a name that only ends alike", "example.com\tTRUE\t/\tFALSE\t0\tid\t1",
         "http://badexample.com/", ""},
        {"not for a parent domain", "www.example.com\tTRUE\t/\tFALSE\t0\tid\t1",
         "http://example.com/", ""},
        {"public suffix com refused", ".com\tTRUE\t/\tFALSE\t0\tid\t1", "http://example.com/", ""},
        {"public suffix co.jp refused", ".co.jp\tTRUE\t/\tFALSE\t0\tid\t1",
         "http://www.example.co.jp/", ""},
        {"below a public suffix accepted", ".example.co.jp\tTRUE\t/\tFALSE\t0\tid\t1",
         "http://www.example.co.jp/", "id=1"},
        {"IP address exactly", "127.0.0.1\tFALSE\t/\tFALSE\t0\tid\t1", "http://127.0.0.1:81/",
         "id=1"},
        {"IP address never as a suffix", "0.0.1\tTRUE\t/\tFALSE\t0\tid\t1", "http://127.0.0.1/",
         ""},
        {"IPv6 address without brackets", "::1\tFALSE\t/\tFALSE\t0\tid\t1", "http://[::1]:80/",
         "id=1"},
        {"path prefix at a slash", "example.com\tFALSE\t/pics\tFALSE\t0\tid\t1",
         "http://example.com/pics/a.jpg", "id=1"},
        {"path itself", "example.com\tFALSE\t/pics\tFALSE\t0\tid\t1", "http://example.com/pics?x=1",
         "id=1"},
        {"path prefix not at a slash", "example.com\tFALSE\t/pics\tFALSE\t0\tid\t1",
         "http://example.com/pictures/a.jpg", ""},
        {"path ending in a slash", "example.com\tFALSE\t/pics/\tFALSE\t0\tid\t1",
         "http://example.com/pics/a.jpg", "id=1"},
        {"secure over https", "example.com\tFALSE\t/\tTRUE\t0\tid\t1", "https://example.com/",
         "id=1"},
        {"secure not over http", "example.com\tFALSE\t/\tTRUE\t0\tid\t1", "http://example.com/",
         ""},
        {"expired", "example.com\tFALSE\t/\tFALSE\t1600000000\tid\t1", "http://example.com/", ""},
        {"not yet expired", "example.com\tFALSE\t/\tFALSE\t1800000000\tid\t1",
         "http://example.com/", "id=1"},
        {"session cookie (expiry 0)", "example.com\tFALSE\t/\tFALSE\t0\tid\t1",
         "http://example.com/", "id=1"},
        {"HttpOnly prefix", "#HttpOnly_.example.com\tTRUE\t/\tFALSE\t0\tid\t1",
         "http://example.com/", "id=1"},
        {"longer paths first, then line order",
         "example.com\tFALSE\t/\tFALSE\t0\tb\t2\n"
         "example.com\tTRUE\t/a\tFALSE\t0\tc\t3\n"
         "example.com\tFALSE\t/\tFALSE\t0\ta\t1\n"
         "example.com\tFALSE\t/a/b\tFALSE\t0\td\t4",
         "http://example.com/a/b/c.jpg", "d=4; c=3; b=2; a=1"},
        {"empty value",
         "example.com\tFALSE\t/\tFALSE\t0\tflag\t\n"
         "example.com\tFALSE\t/\tFALSE\t0\tshort",
         "http://example.com/", "flag=; short="},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCookieJar jar;
        jar.AddFileContent(c.file, "cookies.txt");
        // A file in which every line could be read leaves no notice behind.
        EXPECT_EQ(jar.TakeNotice(), "");
        EXPECT_EQ(jar.CookieLine(OriginOf(c.url), kNow), c.expected);
    }
}

TEST(CookieJarTest, LinesThatCannotBeReadAreSkippedAndNamed) {
    const std::string file =
        "# Netscape HTTP Cookie File\r\n"                      // 1
        "\r\n"                                                 // 2
        "example.com\tFALSE\t/\tFALSE\t0\tgood\t1\r\n"         // 3
        "example.com FALSE / FALSE 0 spaces 1\r\n"             // 4: not TAB-separated
        "example.com\tMAYBE\t/\tFALSE\t0\tflag\t1\r\n"         // 5
        "example.com\tFALSE\t/\tFALSE\tsoon\texpiry\t1\r\n"    // 6
        "example.com\tFALSE\tnoslash\tFALSE\t0\tpath\t1\r\n"   // 7
        "example.com\tFALSE\t/\tFALSE\t0\tsemi\ta;b\r\n"       // 8: would break the line
        "example.com\tFALSE\t/\tFALSE\t0\tlast\t2\tmore\r\n";  // 9: eight fields
    CCookieJar jar;
    jar.AddFileContent(file, "/home/u/cookies.txt");
    EXPECT_EQ(jar.CookieLine(OriginOf("http://example.com/"), kNow), "good=1");
    EXPECT_EQ(jar.TakeNotice(),
              "ｸｯｷｰﾌｧｲﾙ「/home/u/cookies.txt」の 4, 5, 6, 7, 8 行目を読み飛ばしました(ほか 1 行)");
    EXPECT_EQ(jar.TakeNotice(), "");  // told once

    CCookieJar one;
    one.AddFileContent("\xEF\xBB\xBFx.org\tTRUE\t/\tFALSE\t0\ta\t1\nbroken\n", "c.txt");
    EXPECT_EQ(one.TakeNotice(), "ｸｯｷｰﾌｧｲﾙ「c.txt」の 2 行目を読み飛ばしました");
    EXPECT_EQ(one.CookieLine(OriginOf("http://x.org/"), kNow), "a=1");
}

TEST(CookieJarTest, FileThatCannotBeReadIsNamed) {
    test::TempFolder folder;
    CCookieJar jar;
    // A file that cannot be opened leaves a notice naming its full path and adds no cookies.
    jar.LoadFile(folder.path() + "/missing.txt");
    EXPECT_EQ(jar.TakeNotice(), "ｸｯｷｰﾌｧｲﾙ「" + folder.path() + "/missing.txt」を読めません");
    EXPECT_EQ(jar.Count(), 0u);
}

struct AnswerCase {
    const char* what;
    // Set-Cookie values in the order they are stored, all for answeredUrl.
    std::vector<std::string> setCookies;
    const char* answeredUrl;
    const char* requestUrl;
    const char* expected;
};

TEST(CookieJarTest, AnswersSetReplaceAndRemoveCookies) {
    // Without a Path, "/a/b/login.php" gives the path "/a/b". In "replaced in its place", a=3
    // takes the slot of a=1, so a still comes before b. Max-Age=60 counts from kNow and outweighs
    // the past Expires date.
    const AnswerCase cases[] = {
        {"host-only by default",
         {"sid=abc"},
         "http://example.com/login",
         "http://example.com/x",
         "sid=abc"},
        {"host-only not for a sub-domain",
         {"sid=abc"},
         "http://example.com/login",
         "http://www.example.com/x",
         ""},
        {"Domain for the sub-domains",
         {"sid=abc; Domain=.Example.com"},
         "http://www.example.com/login",
         "http://img.example.com/x",
         "sid=abc"},
        {"Domain of another site ignored",
         {"sid=abc; Domain=other.com"},
         "http://example.com/",
         "http://other.com/",
         ""},
        {"Domain a public suffix ignored",
         {"sid=abc; Domain=com"},
         "http://example.com/",
         "http://example.com/",
         ""},
        {"default path up to the last slash",
         {"sid=abc"},
         "http://example.com/a/b/login.php",
         "http://example.com/a/b/c.jpg",
         "sid=abc"},
        {"default path not above it",
         {"sid=abc"},
         "http://example.com/a/b/login.php",
         "http://example.com/a/c.jpg",
         ""},
        {"Path given",
         {"sid=abc; Path=/"},
         "http://example.com/a/b/login.php",
         "http://example.com/c.jpg",
         "sid=abc"},
        {"Max-Age 0 removes",
         {"sid=abc; Path=/", "sid=gone; Path=/; Max-Age=0"},
         "http://example.com/",
         "http://example.com/",
         ""},
        {"past Expires removes",
         {"sid=abc", "sid=x; Expires=Wed, 09 Jun 2021 10:18:14 GMT"},
         "http://example.com/",
         "http://example.com/",
         ""},
        {"Max-Age before Expires",
         {"sid=abc; Max-Age=60; Expires=Wed, 09 Jun 2021 10:18:14 GMT"},
         "http://example.com/",
         "http://example.com/",
         "sid=abc"},
        {"replaced in its place",
         {"a=1", "b=2", "a=3"},
         "http://example.com/",
         "http://example.com/",
         "a=3; b=2"},
        {"Secure kept to https",
         {"sid=abc; Secure; HttpOnly"},
         "https://example.com/",
         "http://example.com/",
         ""},
        {"no name, no cookie",
         {"=abc", "novalue", "ctl=a\x01"},
         "http://example.com/",
         "http://example.com/",
         ""},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCookieJar jar;
        // The answers are stored and read at the same time kNow, so Max-Age and Expires are
        // weighed against that moment.
        jar.StoreAnswer(c.setCookies, OriginOf(c.answeredUrl), kNow);
        EXPECT_EQ(jar.CookieLine(OriginOf(c.requestUrl), kNow), c.expected);
    }
}

TEST(CookieJarTest, AnswersReplaceFileCookiesAndStayWithinTheirLimit) {
    CCookieJar jar;
    jar.AddFileContent(
        "example.com\tFALSE\t/\tFALSE\t0\tsid\told\n"
        "example.com\tFALSE\t/\tFALSE\t0\tlang\tja\n",
        "c.txt");
    // Same name, domain and path as the file's sid, so the answer replaces it in its place and the
    // count stays at two.
    jar.StoreAnswer({"sid=new; Path=/"}, OriginOf("http://example.com/login"), kNow);
    EXPECT_EQ(jar.CookieLine(OriginOf("http://example.com/"), kNow), "sid=new; lang=ja");

    std::vector<std::string> many;
    for (size_t i = 0; i < kMaxAnswerCookies + 10; ++i) {
        many.push_back("c" + std::to_string(i) + "=1");
    }
    // kMaxAnswerCookies + 10 cookies in one answer; only kMaxAnswerCookies are kept, next to the
    // two file cookies.
    jar.StoreAnswer(many, OriginOf("http://flood.example/"), kNow);
    EXPECT_EQ(jar.Count(), 2 + kMaxAnswerCookies);
}

TEST(CookieJarTest, CookieDates) {
    // The RFC 1123 form and the two-digit-year form with dashes give the same second; the asctime
    // form without a comma is read too.
    EXPECT_EQ(ParseCookieDate("Wed, 09 Jun 2021 10:18:14 GMT"), 1623233894);
    EXPECT_EQ(ParseCookieDate("Wednesday, 09-Jun-21 10:18:14 GMT"), 1623233894);
    EXPECT_EQ(ParseCookieDate("Sun Nov  6 08:49:37 1994"), 784111777);
    EXPECT_EQ(ParseCookieDate("Tue, 01-Jan-2030 00:00:00 GMT"), 1893456000);
    // An impossible day, hour 24, a year out of range and words that are not a date all give
    // nullopt.
    EXPECT_EQ(ParseCookieDate("30 Feb 2021 00:00:00"), std::nullopt);
    EXPECT_EQ(ParseCookieDate("01 Jan 2021 24:00:00"), std::nullopt);
    EXPECT_EQ(ParseCookieDate("01 Jan 1600 00:00:00"), std::nullopt);
    EXPECT_EQ(ParseCookieDate("tomorrow"), std::nullopt);
}

}  // namespace
}  // namespace kuren
