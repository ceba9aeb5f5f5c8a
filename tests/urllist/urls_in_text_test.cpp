#include "urllist/urls_in_text.h"

#include <gtest/gtest.h>

namespace kuren {
namespace {

using Urls = std::vector<std::string>;

TEST(UrlsInTextTest, LinesThatBeginWithAUrlAreTakenWhole) {
    // Trimming takes off outer blanks and the CRLF but nothing inside the line, so "here" and the
    // trailing "," stay. A line that is only a scheme, even with trailing blanks, yields no URL.
    const std::pair<const char*, Urls> cases[] = {
        // Stored URLs may hold raw blanks: the line is the URL, trimmed.
        {"http://h/a b.jpg", {"http://h/a b.jpg"}},
        {"  http://h/a.jpg here  \r\n", {"http://h/a.jpg here"}},
        {"http://h/a\tb\n", {"http://h/a\tb"}},
        {"http://h/x(1.jpg\nhttps://h/y].jpg,\n", {"http://h/x(1.jpg", "https://h/y].jpg,"}},
        {"HTTP://h/Up.jpg\nttp://h/t b.jpg\nTTPS://h/u\n",
         {"HTTP://h/Up.jpg", "http://h/t b.jpg", "HTTPS://h/u"}},
        {"http://[::1]:8080/a b", {"http://[::1]:8080/a b"}},
        // A second "://" makes the line prose, so a URL inside a query stays in its URL.
        {"http://h/a?u=http://x/y", {"http://h/a?u=http://x/y"}},
        {"http://h/a http://h/b", {"http://h/a", "http://h/b"}},
        {"http://\nhttps://  \n", {}},
    };
    for (const auto& [text, urls] : cases) {
        EXPECT_EQ(FindUrlsInText(text), urls) << text;
    }
}

TEST(UrlsInTextTest, ProseUrlsEndAtBlanksQuotesAndClosingPunctuation) {
    // A trailing ".", ",", ";", ":", "!" or "?" is dropped, but the same marks inside the URL, as
    // in "a,b" and "d.e", stay. DEL and CR end a URL like a blank.
    const std::pair<const char*, Urls> cases[] = {
        {"see http://h/a.jpg here", {"http://h/a.jpg"}},
        {"(http://h/a.jpg)", {"http://h/a.jpg"}},
        {"<http://h/a.jpg>", {"http://h/a.jpg"}},
        {"\"http://h/a.jpg\"", {"http://h/a.jpg"}},
        {"'http://h/a.jpg'", {"http://h/a.jpg"}},
        {"[http://h/a.jpg]", {"http://h/a.jpg"}},
        {"x `http://h/a` {http://h/b} |http://h/c| \\http://h/d\\ ^http://h/e^",
         {"http://h/a", "http://h/b", "http://h/c", "http://h/d", "http://h/e"}},
        {"see http://h/a.jpg.", {"http://h/a.jpg"}},
        {"see http://h/a.jpg, http://h/b.jpg; http://h/c.jpg: http://h/d! or http://h/e?",
         {"http://h/a.jpg", "http://h/b.jpg", "http://h/c.jpg", "http://h/d", "http://h/e"}},
        {"(see http://h/a.jpg).", {"http://h/a.jpg"}},
        // Brackets the URL opens itself stay.
        {"see http://h/a_(b).jpg now", {"http://h/a_(b).jpg"}},
        {"(http://h/a_(b))", {"http://h/a_(b)"}},
        {"see http://h/w[1].jpg]", {"http://h/w[1].jpg"}},
        {"see http://h/?q=a,b&c=d.e", {"http://h/?q=a,b&c=d.e"}},
        {"a\thttp://h/a\x7Fx http://h/b\rc", {"http://h/a", "http://h/b"}},
        {"x http://.", {}},
    };
    for (const auto& [text, urls] : cases) {
        EXPECT_EQ(FindUrlsInText(text), urls) << text;
    }
}

TEST(UrlsInTextTest, JapanesePunctuationEndsAUrlButJapanesePathsStay) {
    // A full-width blank ends a URL, but kana right after ".jpg" stay part of it up to "。".
    // Half-width bracket and comma forms end it too.
    const std::pair<const char*, Urls> cases[] = {
        {"画像はhttp://h/a.jpg　です。", {"http://h/a.jpg"}},
        {"画像はhttp://h/a.jpgです。", {"http://h/a.jpgです"}},
        {"「http://h/a.jpg」と『http://h/b.jpg』、【http://h/c】〈http://h/d〉",
         {"http://h/a.jpg", "http://h/b.jpg", "http://h/c", "http://h/d"}},
        {"（http://h/a）［http://h/b］｛http://h/c｝", {"http://h/a", "http://h/b", "http://h/c"}},
        {"見て：http://h/a，http://h/b．http://h/c；http://h/d！http://h/e？",
         {"http://h/a", "http://h/b", "http://h/c", "http://h/d", "http://h/e"}},
        {"｢http://h/a｣､http://h/b｡", {"http://h/a", "http://h/b"}},
        {"see http://h/画像/写真ｶﾞｿﾞｳ.jpg ok", {"http://h/画像/写真ｶﾞｿﾞｳ.jpg"}},
        {"http://h/画像.jpg", {"http://h/画像.jpg"}},
    };
    for (const auto& [text, urls] : cases) {
        EXPECT_EQ(FindUrlsInText(text), urls) << text;
    }
}

TEST(UrlsInTextTest, SchemesInAnyCaseAndWithoutTheirH) {
    const std::pair<const char*, Urls> cases[] = {
        {"see HTTP://h/a and Https://h/b", {"HTTP://h/a", "Https://h/b"}},
        {"x ttp://h/t ttps://h/s", {"http://h/t", "https://h/s"}},
        {"x TTP://h/t Ttps://h/s", {"HTTP://h/t", "HTtps://h/s"}},
        // A "ttp" inside a longer word still counts, as does "http" after letters.
        {"xttp://h/a xhttp://h/b", {"http://h/a", "http://h/b"}},
        {"ftp://h/x mailto://h/y http:/h/z", {}},
        {"ftp://h/http://h/a", {"http://h/a"}},
        {"one http://h/1\nttp://h/2 x\ntwo ttp://h/3 http://h/4",
         {"http://h/1", "http://h/2 x", "http://h/3", "http://h/4"}},
    };
    for (const auto& [text, urls] : cases) {
        EXPECT_EQ(FindUrlsInText(text), urls) << text;
    }
}

TEST(UrlsInTextTest, BracketedIpv6HostsAreTakenWhole) {
    // The bracketed host keeps its colons, and its closing "]" does not end the URL. A "." after
    // the port is still dropped.
    const std::pair<const char*, Urls> cases[] = {
        {"see http://[::1]:8080/a.jpg here", {"http://[::1]:8080/a.jpg"}},
        {"(http://[::1])", {"http://[::1]"}},
        {"[http://[2001:db8::1]/a]", {"http://[2001:db8::1]/a"}},
        {"at http://[::1]:8080.", {"http://[::1]:8080"}},
    };
    for (const auto& [text, urls] : cases) {
        EXPECT_EQ(FindUrlsInText(text), urls) << text;
    }
}

}  // namespace
}  // namespace kuren
