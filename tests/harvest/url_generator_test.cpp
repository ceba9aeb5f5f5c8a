/*
 * Tests three URL generator helpers on their own. PrefillFromClipboard takes the first URL of the
 * clipboard's first line and splits it into prefix, an optional bracketed number range, and
 * suffix. ValidateGenerator checks the text fields and parses the range, returning an empty
 * message when they are valid. GenerateUrls expands prefix, range, digit count and suffix into
 * zero-filled URLs.
 */
#include "harvest/url_generator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuren {
namespace {

TEST(UrlGeneratorTest, PrefillsFromTheClipboard) {
    struct Case {
        std::string clipboard;
        bool filled;
        bool range;
        std::string prefix;
        std::string suffix;
        int from, to, digits;
    } cases[] = {
        {"http://h/img[0005-0012].gif", true, true, "http://h/img", ".gif", 5, 12, 4},
        {"http://h/p[001-120].jpg", true, true, "http://h/p", ".jpg", 1, 120, 3},
        {"http://h/x[0000001-2]", true, true, "http://h/x", "", 1, 2, 6},
        {"http://h/cgi?id=[9-1]&a=b", true, true, "http://h/cgi?id=", "&a=b", 9, 1, 1},
        {"http://h/a[1-b].jpg", true, false, "http://h/a[1-b]", ".jpg", 0, 0, 0},
        {"http://h/a[-1].jpg", true, false, "http://h/a[-1]", ".jpg", 0, 0, 0},
        {"http://h/a[1-].jpg", true, false, "http://h/a[1-]", ".jpg", 0, 0, 0},
        {"http://h/a[12].jpg", true, false, "http://h/a[12]", ".jpg", 0, 0, 0},
        {"http://h/x[99999999999-1].jpg", true, false, "http://h/x[99999999999-1]", ".jpg", 0, 0,
         0},
        {"http://h/list.cgi?x=1.2", true, false, "http://h/list.cgi?x=1.2", "", 0, 0, 0},
        {"http://h/dir/", true, false, "http://h/dir/", "", 0, 0, 0},
        {"http://h", true, false, "http://h/", "", 0, 0, 0},
        {"http://h/v1.2/file", true, false, "http://h/v1.2/file", "", 0, 0, 0},
        {"http://h/a.b.c", true, false, "http://h/a", ".b.c", 0, 0, 0},
        {"http://h/p.jpg#frag", true, false, "http://h/p", ".jpg", 0, 0, 0},
        {"http://h/pic01.jpg\r\nhttp://o/x.jpg", true, false, "http://h/pic01", ".jpg", 0, 0, 0},
        {"http://h/pic01.jpg\nsecond", true, false, "http://h/pic01", ".jpg", 0, 0, 0},
        {"https://h/img[01-12].gif", true, true, "https://h/img", ".gif", 1, 12, 2},
        {"HTTPS://h/pic01.jpg", true, false, "HTTPS://h/pic01", ".jpg", 0, 0, 0},
        // The brackets of an IPv6 host are no pattern; one after the host is.
        {"http://[::1]/p[01-20].jpg", true, true, "http://[::1]/p", ".jpg", 1, 20, 2},
        {"http://[::1]:8080/a-1].jpg", true, false, "http://[::1]:8080/a-1]", ".jpg", 0, 0, 0},
        // The first URL of the first line, as text intake finds it.
        {"see (http://h/img[01-12].gif).", true, true, "http://h/img", ".gif", 1, 12, 2},
        {"ttp://h/pic01.jpg", true, false, "http://h/pic01", ".jpg", 0, 0, 0},
        {"ftp://h/x.jpg", false, false, "", "", 0, 0, 0},
        {"", false, false, "", "", 0, 0, 0},
        {"\nhttp://h/x.jpg", false, false, "", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        UrlGeneratorPrefill p = PrefillFromClipboard(c.clipboard);
        EXPECT_EQ(p.filled, c.filled) << c.clipboard;
        EXPECT_EQ(p.rangeFound, c.range) << c.clipboard;
        EXPECT_EQ(p.prefix, c.prefix) << c.clipboard;
        EXPECT_EQ(p.suffix, c.suffix) << c.clipboard;
        if (c.range) {
            EXPECT_EQ(p.from, c.from) << c.clipboard;
            EXPECT_EQ(p.to, c.to) << c.clipboard;
            EXPECT_EQ(p.digits, c.digits) << c.clipboard;
        }
    }
}

TEST(UrlGeneratorTest, Validation) {
    struct Case {
        std::string prefix, from, to, message;
    } cases[] = {
        {"http://h/p", "1", "10", ""},
        {"http://h/p", "0", "1000", ""},
        {"http://h/p", "1000", "0", ""},
        {"http://h/p", "0", "1001", "数値の範囲が1000を超えています。"},
        {"http://h/p", "1001", "0", "数値の範囲が1000を超えています。"},
        {"", "1", "10", "URL前半がありません。"},
        {"", "x", "10", "整数を入力してください。"},
        {"http://h/p", "", "10", "整数を入力してください。"},
        {"http://h/p", "1", "1x", "整数を入力してください。"},
        {"http://h/p", "-1", "2", "整数を入力してください。"},
        {"http://h/p", "99999999999", "1", "整数を入力してください。"},
        {"http://h/p", "2147483647", "2147483000", ""},
        {"HTTPS://h/p", "1", "2", ""},
        {"http://[::1]:8080/p", "1", "2", ""},
        {"h/p", "1", "2", "URL前半がURLになっていません。http:// か https:// で始めてください。"},
        {"ftp://h/p", "1", "2",
         "URL前半がURLになっていません。http:// か https:// で始めてください。"},
    };
    for (const Case& c : cases) {
        UrlGeneratorValues values{c.prefix, c.from, c.to, 2, ".jpg"};
        UrlGeneratorRange range;
        EXPECT_EQ(ValidateGenerator(values, range), c.message) << c.from << ".." << c.to;
        if (c.message.empty()) {
            EXPECT_EQ(range.from, std::stoi(c.from));
            EXPECT_EQ(range.to, std::stoi(c.to));
        }
    }
}

// URLs come out ascending even when from exceeds to. Numbers are padded to the digit count but
// never cut, so 123 with one digit stays 123. A span of 1000 gives 1001 URLs while 5000 gives
// none, and the range may end at INT_MAX.
TEST(UrlGeneratorTest, GeneratesAscendingZeroFilledNumbers) {
    std::vector<std::string> urls = GenerateUrls("http://h/p", 10, 1, 2, ".jpg");
    ASSERT_EQ(urls.size(), 10u);
    EXPECT_EQ(urls.front(), "http://h/p01.jpg");
    EXPECT_EQ(urls[8], "http://h/p09.jpg");
    EXPECT_EQ(urls.back(), "http://h/p10.jpg");

    EXPECT_EQ(GenerateUrls("http://h/", 123, 123, 1, ""), std::vector<std::string>{"http://h/123"});
    EXPECT_EQ(GenerateUrls("http://h/", 7, 7, 6, ".gif"),
              std::vector<std::string>{"http://h/000007.gif"});

    std::vector<std::string> wide = GenerateUrls("p", 0, 1000, 4, "");
    ASSERT_EQ(wide.size(), 1001u);
    EXPECT_EQ(wide.front(), "p0000");
    EXPECT_EQ(wide.back(), "p1000");

    std::vector<std::string> top = GenerateUrls("p", 2147483647, 2147483646, 1, "");
    EXPECT_EQ(top, (std::vector<std::string>{"p2147483646", "p2147483647"}));
    EXPECT_TRUE(GenerateUrls("p", 0, 5000, 1, "").empty());
}

}  // namespace
}  // namespace kuren
