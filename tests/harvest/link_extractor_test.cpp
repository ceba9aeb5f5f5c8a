/*
 * Exercises CLinkExtractor from start to finish. Each test builds an extractor from type flags and
 * an extension text, then scans an HTML file with Scan or ScanDescriptor. It then either reads the
 * raw attribute lists (Links, Images, Embeds, Pages) or calls Resolve with the page's host and
 * plain path. Resolve turns the collected values into absolute URLs, split into an output list of
 * files and an optional follow list of pages. Resolve works on what the preceding scan collected
 * and appends to the caller's lists. Fixtures come from the KUREN_TEST_DATA folder or are written
 * per case into a TempFolder.
 */
#include "harvest/link_extractor.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/extract_options.h"
#include "support/temp_folder.h"
#include "urllist/url_parts.h"

namespace kuren {
namespace {

using Urls = std::vector<std::string>;

constexpr char kPage[] = "http://h/a/b/page.htm";
// The trailing ';' adds no empty entry, just as ';;.jpg;;' yields only .jpg in the extension-list
// test.
constexpr char kImageExtensions[] = ".gif;.jpg;.jpeg;";

// The two lists Resolve fills: output receives file URLs, follow receives pages to visit next.
struct Result {
    Urls output;
    Urls follow;
};

// Scans the file, splits pageUrl into host and plain path with CUrlParts, and resolves into a
// fresh Result. When withFollow is false a null follow pointer is passed, which keeps files in
// output and drops pages. A failed scan is only a nonfatal expectation, so Resolve still runs on
// whatever was collected.
Result ExtractFile(const std::string& path, uint32_t type, const std::string& extensions,
                   bool withFollow, const std::string& pageUrl = kPage) {
    CLinkExtractor extractor(type, extensions);
    EXPECT_TRUE(extractor.Scan(path)) << path;
    CUrlParts page = CUrlParts::Split(pageUrl);
    Result result;
    extractor.Resolve(page.host, page.plainPath, result.output,
                      withFollow ? &result.follow : nullptr);
    return result;
}

Result ExtractFixture(const std::string& name, uint32_t type, const std::string& extensions,
                      bool withFollow) {
    // Fixture names are relative to the compile-time KUREN_TEST_DATA folder.
    return ExtractFile(std::string(KUREN_TEST_DATA) + "/" + name, type, extensions, withFollow);
}

// A page without a body still yields its frame sources and its meta refresh target. The refresh
// target, next/photo01.jpg, passes the image extensions and lands in output; menu.htm and
// /main.html go to follow, the latter resolved against the site root.
TEST(LinkExtractorTest, PageWithoutBodyGivesFramesAndRefreshTarget) {
    Result r =
        ExtractFixture("frameset_refresh.html", TypeLinks | TypeImageGroup, kImageExtensions, true);
    EXPECT_EQ(r.output, Urls{"http://h/a/b/next/photo01.jpg"});
    EXPECT_EQ(r.follow, (Urls{"http://h/a/b/menu.htm", "http://h/main.html"}));
}

TEST(LinkExtractorTest, BodyWithOnlyIframesRunsTheFallbackAndKeepsEachFrameOnce) {
    CLinkExtractor extractor(TypeLinks, kImageExtensions);
    ASSERT_TRUE(extractor.Scan(std::string(KUREN_TEST_DATA) + "/iframes_only.html"));
    // Four raw page entries come out of the scan, yet only two follow URLs come out of Resolve, so
    // repeats are kept by Scan and removed when resolving.
    EXPECT_EQ(extractor.Pages().size(), 4u);  // once per scan
    Urls output;
    Urls follow;
    // Resolve also accepts host and plain path directly, without splitting a page URL first.
    extractor.Resolve("h", "/a/b/page.htm", output, &follow);
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(follow, (Urls{"http://h/a/b/left.htm", "http://h/a/b/right.htm"}));
}

// Tag and attribute names match in any case and may be broken by tabs and newlines. The extension
// match ignores case too, so archive.ZIP passes '.zip'.
TEST(LinkExtractorTest, UpperCaseAndTagsOverSeveralLines) {
    Result r = ExtractFixture("upper_multiline.html", TypeLinks | TypeImages,
                              ".gif;.jpg;.jpeg;.zip;", false);
    EXPECT_EQ(r.output, (Urls{"http://h/a/b/UPPER.JPG", "http://h/a/b/tab_and_newline.gif",
                              "http://h/a/b/mixed.jpeg", "http://h/a/b/archive.ZIP"}));
}

TEST(LinkExtractorTest, AttributeForms) {
    // With an empty extension text and TypeAnyExtension every value is kept. The raw lists hold
    // attribute values as written, including one with a blank and an empty src, before any
    // resolution or encoding.
    CLinkExtractor extractor(TypeImages | TypeEmbeds | TypeAnyExtension, "");
    ASSERT_TRUE(extractor.Scan(std::string(KUREN_TEST_DATA) + "/attributes.html"));
    EXPECT_EQ(extractor.Images(),
              (Urls{"with blank.jpg", "plain.jpg", "spaced.gif", "unquoted.jpg", ""}));
    EXPECT_EQ(extractor.Embeds(), Urls{"movie.mpg"});
    EXPECT_TRUE(extractor.Links().empty());
    EXPECT_TRUE(extractor.Pages().empty());
}

// Of the fixture's anchors only these four survive. Absolute URLs keep their host and the scheme
// spelling they were written with, upper case HTTP included.
TEST(LinkExtractorTest, FragmentsMailtoQueriesAndAbsoluteLinks) {
    Result r = ExtractFixture("anchors.html", TypeLinks, ".jpg", false);
    EXPECT_EQ(r.output, (Urls{"http://h/a/b/photo.jpg", "http://h/a/b/q.jpg?size=2",
                              "http://other.example/abs.jpg", "HTTP://upper.example/abs2.jpg"}));
}

// Duplicates are removed across the link, image and embed lists together, keeping each URL at its
// first position. The comparison is case-sensitive, so A.jpg survives beside a.jpg.
TEST(LinkExtractorTest, RepeatsVanishAcrossListsAtTheirFirstPlace) {
    Result r =
        ExtractFixture("duplicates.html", TypeLinks | TypeImages | TypeEmbeds, ".jpg", false);
    EXPECT_EQ(r.output, (Urls{"http://h/a/b/a.jpg", "http://h/a/b/b.jpg", "http://h/a/b/A.jpg"}));
}

// With TypeFollowLinks and a follow list, page-like links on host h go to follow under either
// scheme, and files are not kept in output. The frame comes last in follow.
TEST(LinkExtractorTest, FollowModeKeepsOnlySameSitePages) {
    const uint32_t type = TypeLinks | TypeFollowLinks | TypeImageGroup;
    Result r = ExtractFixture("follow.html", type, kImageExtensions, true);
    EXPECT_TRUE(r.output.empty());
    EXPECT_EQ(r.follow,
              (Urls{"http://h/a/b/gallery.php?page=2", "http://h/a/b/list.HTML",
                    "http://h/a/b/sub/", "http://h/other/page.htm", "http://h/a/up.cgi",
                    "http://h/proto.php", "https://h/secure.php", "http://h/a/b/frame.htm"}));

    // Without a follow list the files are kept and the pages ignored.
    Result files = ExtractFixture("follow.html", type, kImageExtensions, false);
    EXPECT_EQ(files.output, Urls{"http://h/a/b/photo.jpg"});

    // Without the follow bit only frames reach the follow list.
    Result frames =
        ExtractFixture("follow.html", TypeLinks | TypeImageGroup, kImageExtensions, true);
    EXPECT_EQ(frames.output, Urls{"http://h/a/b/photo.jpg"});
    EXPECT_EQ(frames.follow, Urls{"http://h/a/b/frame.htm"});
}

TEST(LinkExtractorTest, AppendsToListsWithoutRepeatingWhatTheyHold) {
    CLinkExtractor extractor(TypeLinks, ".jpg");
    ASSERT_TRUE(extractor.Scan(std::string(KUREN_TEST_DATA) + "/follow.html"));
    Urls output = {"http://h/a/b/photo.jpg"};
    Urls follow = {"http://h/a/b/frame.htm", "http://x/"};
    extractor.Resolve("h", "/a/b/page.htm", output, &follow);
    EXPECT_EQ(output, Urls{"http://h/a/b/photo.jpg"});
    EXPECT_EQ(follow, (Urls{"http://h/a/b/frame.htm", "http://x/"}));
}

TEST(LinkExtractorTest, ResolvesRelativeValues) {
    struct Case {
        std::string plainPath;
        std::string value;
        std::string expected;  // empty: dropped
    } cases[] = {
        {"/a/b/page.htm", "x.jpg", "http://h/a/b/x.jpg"},
        {"/a/b/page.htm", "/x.jpg", "http://h/x.jpg"},
        {"/a/b/page.htm", "../x.jpg", "http://h/a/x.jpg"},
        {"/a/b/page.htm", "../../x.jpg", "http://h/x.jpg"},
        {"/a/b/page.htm", "../../../x.jpg", ""},
        {"/a/b/page.htm", "./x.jpg", "http://h/a/b/./x.jpg"},
        {"/a/b/page.htm", "c/../x.jpg", "http://h/a/b/c/../x.jpg"},
        {"/a/b/page.htm", "http://o/x.jpg", "http://o/x.jpg"},
        {"/a/b/page.htm", "Http://o/x.jpg", "Http://o/x.jpg"},
        {"/a/b/page.htm", "//cdn.example/x.jpg", "http://cdn.example/x.jpg"},
        {"/a/b/page.htm", "https://o/x.jpg", "https://o/x.jpg"},
        {"/a/b/page.htm", "HTTPS://o/x.jpg", "HTTPS://o/x.jpg"},
        {"/a/b/page.htm", "ftp://o/x.jpg", ""},
        {"/a/b/page.htm", "javascript:open('x.jpg')", ""},
        {"/a/b/page.htm", "data:image/jpeg;base64,AAAA", ""},
        {"/a/b/page.htm", "x.jpg?go=http://o/", "http://h/a/b/x.jpg?go=http://o/"},
        {"/a/b/page.htm", "1:x.jpg", "http://h/a/b/1:x.jpg"},
        {"/a/b/", "x.jpg?a=../b", "http://h/a/b/x.jpg?a=../b"},
        {"/", "x.jpg", "http://h/x.jpg"},
        {"/", "../x.jpg", ""},
        {"/a/", "../x.jpg", "http://h/x.jpg"},
        {"/a/", "../../x.jpg", ""},
        {"/page.htm", "../x.jpg", ""},
        {"/a/b/page.htm", "http://[2001:db8::1]:8080/a.jpg", "http://[2001:db8::1]:8080/a.jpg"},
        {"/a/b/page.htm", "//[::1]/x.jpg", "http://[::1]/x.jpg"},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        // Each case rewrites the same file, so every extractor sees only its own anchor.
        std::string path = folder.Write("page.html", "<body><a href=\"" + c.value + "\">");
        CLinkExtractor extractor(TypeLinks | TypeAnyExtension, "");
        ASSERT_TRUE(extractor.Scan(path));
        Urls output;
        extractor.Resolve("h", c.plainPath, output, nullptr);
        Urls expected;
        if (!c.expected.empty()) {
            expected.push_back(c.expected);
        }
        EXPECT_EQ(output, expected) << c.plainPath << " + " << c.value;
    }
}

// An https page lends its scheme to relative, site-root and protocol-relative values. Values with
// an explicit scheme keep it exactly as written.
TEST(LinkExtractorTest, HttpsPageGivesItsSchemeToTheSiteRootAndProtocolRelativeValues) {
    test::TempFolder folder;
    std::string path = folder.Write(
        "page.html",
        "<body><img src=\"x.jpg\"><img src=\"/r.jpg\"><img src=\"//cdn/p.jpg\">"
        "<img src=\"http://o/plain.jpg\"><a href=\"next.htm\"><a href=\"http://h/plain.htm\">"
        "<a href=\"HTTPS://h/upper.htm\"><a href=\"//h/proto.htm\"><a "
        "href=\"https://h.evil/x.htm\">"
        "<a href=\"https://other/x.htm\">");
    CLinkExtractor extractor(TypeImages | TypeLinks | TypeAnyExtension, "");
    ASSERT_TRUE(extractor.Scan(path));
    Urls output;
    // The overload taking a scheme; the overload without one resolved protocol-relative values as
    // http in the relative cases above.
    extractor.Resolve(UrlScheme::Https, "h", "/a/page.htm", output, nullptr);
    EXPECT_EQ(output, (Urls{"https://h/a/x.jpg", "https://h/r.jpg", "https://cdn/p.jpg",
                            "http://o/plain.jpg", "https://h/a/next.htm", "http://h/plain.htm",
                            "HTTPS://h/upper.htm", "https://h/proto.htm", "https://h.evil/x.htm",
                            "https://other/x.htm"}));

    // Following pages: both schemes of the same host are the site (the scheme word as the
    // site root writes it); other hosts are not.
    CLinkExtractor follower(TypeLinks | TypeFollowLinks, "");
    ASSERT_TRUE(follower.Scan(path));
    Urls files;
    Urls follow;
    follower.Resolve(UrlScheme::Https, "h", "/a/page.htm", files, &follow);
    EXPECT_EQ(follow, (Urls{"https://h/a/next.htm", "http://h/plain.htm", "https://h/proto.htm"}));
}

// A value climbing 100000 folders is dropped on its own. The next value on the same page still
// resolves, one folder up from /a/b/c/d/ to /a/b/c/.
TEST(LinkExtractorTest, DropsDeepClimbsWithoutLosingTheOtherValues) {
    std::string climb;
    for (int i = 0; i < 100000; ++i) {
        climb += "../";
    }
    test::TempFolder folder;
    std::string path =
        folder.Write("page.html", "<body><a href=\"" + climb + "x.jpg\"><a href=\"../y.jpg\">");
    CLinkExtractor extractor(TypeLinks, ".jpg");
    ASSERT_TRUE(extractor.Scan(path));
    Urls output;
    extractor.Resolve("h", "/a/b/c/d/page.htm", output, nullptr);
    EXPECT_EQ(output, Urls{"http://h/a/b/c/y.jpg"});
}

// Blanks, control bytes, DEL and bytes that are not valid UTF-8 are percent-encoded, so no output
// URL holds a byte at or below 0x20 or equal to 0x7F. Tab, CR and LF each become %20 like a blank,
// and valid multi-byte UTF-8 and existing %xx escapes pass through.
TEST(LinkExtractorTest, EncodesBytesThatCouldBreakALine) {
    struct Case {
        std::string value;
        std::string expected;
    } cases[] = {
        {"with blank.jpg", "http://h/a/b/with%20blank.jpg"},
        {"a\tb\r\nc.jpg", "http://h/a/b/a%20b%20%20c.jpg"},
        {"bell\x07\x1B[2J.jpg", "http://h/a/b/bell%07%1B[2J.jpg"},
        {"del\x7F.jpg", "http://h/a/b/del%7F.jpg"},
        {"/x\x0B\x0C.jpg", "http://h/x%0B%0C.jpg"},
        {"http://o/a b\x01.jpg", "http://o/a%20b%01.jpg"},
        // Valid UTF-8 stays; Shift-JIS bytes and cut characters are not text.
        {"\xE3\x81\x82.jpg", "http://h/a/b/\xE3\x81\x82.jpg"},
        {"\x82\xA0.jpg", "http://h/a/b/%82%A0.jpg"},
        {"\xE3\x81.jpg", "http://h/a/b/%E3%81.jpg"},
        {"\xC0\xAF.jpg", "http://h/a/b/%C0%AF.jpg"},
        {"\xF4\x90\x80\x80.jpg", "http://h/a/b/%F4%90%80%80.jpg"},
        // Escapes already there are left alone.
        {"a%20b%0A.jpg", "http://h/a/b/a%20b%0A.jpg"},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        std::string path = folder.Write("page.html", "<body><a href=\"" + c.value + "\">");
        Result r = ExtractFile(path, TypeLinks | TypeAnyExtension, "", false);
        ASSERT_EQ(r.output.size(), 1u) << c.value;
        EXPECT_EQ(r.output[0], c.expected) << c.value;
        // Checks the byte rule on the whole result, independent of the expected string.
        for (unsigned char byte : r.output[0]) {
            EXPECT_TRUE(byte > 0x20 && byte != 0x7F) << c.value;
        }
    }
}

// Character references in attribute values are decoded in a single pass before resolution. A
// decoded '/' or 'h' therefore changes how the value resolves.
TEST(LinkExtractorTest, DecodesCharacterReferencesBeforeResolving) {
    struct Case {
        std::string value;
        std::string expected;
    } cases[] = {
        {"pic.jpg?x=1&amp;y=2", "http://h/a/b/pic.jpg?x=1&y=2"},
        {"p.jpg?a=&lt;&gt;&quot;&apos;&AMP;", "http://h/a/b/p.jpg?a=<>\"'&"},
        {"p.jpg?a=&equals;&quest;&percnt;&plus;&num;x", "http://h/a/b/p.jpg?a==?%+#x"},
        // Resolved as decoded: a site-root path, an absolute URL.
        {"&sol;x.jpg", "http://h/x.jpg"},
        {"&#104;ttp://o/x.jpg", "http://o/x.jpg"},
        // Numeric references, ";" optional, become UTF-8.
        {"&#112;ic.jpg", "http://h/a/b/pic.jpg"},
        {"p&#x69;c&#X2E;jpg", "http://h/a/b/pic.jpg"},
        {"&#x3042;&#128512.jpg", "http://h/a/b/\xE3\x81\x82\xF0\x9F\x98\x80.jpg"},
        {"a.jpg?n=&#10;", "http://h/a/b/a.jpg?n=%0A"},
        // Code points no text may hold become U+FFFD.
        {"a&#0;b&#xD800;c&#x110000;d&#99999999999999999;e.jpg",
         "http://h/a/b/a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c\xEF\xBF\xBD"
         "d\xEF\xBF\xBD"
         "e.jpg"},
        // No digits, unknown names and names in another case stay as written.
        {"a&#;b&#x;c&#xG.jpg", "http://h/a/b/a&#;b&#x;c&#xG.jpg"},
        {"p.jpg?a=&hellip;&unknown;&Amp;&", "http://h/a/b/p.jpg?a=&hellip;&unknown;&Amp;&"},
        // A Latin-1 name without ";" counts only where no query word goes on.
        {"p.jpg?a=1&copy=2&lang=en&notice=3&reg2",
         "http://h/a/b/p.jpg?a=1&copy=2&lang=en&notice=3&reg2"},
        {"p.jpg?a=1&copy;2&copy&amp",
         "http://h/a/b/p.jpg?a=1\xC2\xA9"
         "2\xC2\xA9&"},
        {"p.jpg?x=&nbsp-&yen;", "http://h/a/b/p.jpg?x=\xC2\xA0-\xC2\xA5"},
        // One pass only.
        {"p.jpg?a=1&amp;amp;b=2&amp;#38;", "http://h/a/b/p.jpg?a=1&amp;b=2&#38;"},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        std::string path = folder.Write("page.html", "<body><img src=\"" + c.value + "\">");
        Result r = ExtractFile(path, TypeImages | TypeAnyExtension, "", false);
        EXPECT_EQ(r.output, Urls{c.expected}) << c.value;
    }

    // Every attribute read is decoded before the extension test and the page test.
    std::string page = folder.Write(
        "refs.html",
        "<body><img src=\"i.jp&#103;?a=1&amp;b=2\"><a href=\"l.jpg?a=1&amp;b=2\">"
        "<a href=\"next.ph&#112;\"><embed src=\"e.jpg?c&#x3D;3\"><iframe src=\"f.htm?a&amp;b\">");
    // l.jpg?a=1&b=2 counts as a page because it carries a query, so in follow mode it goes to
    // follow like next.php and the iframe. The image and embed, being files, are dropped there.
    Result all =
        ExtractFile(page, TypeLinks | TypeImages | TypeEmbeds | TypeFollowLinks, ".jpg", true);
    EXPECT_EQ(all.follow, (Urls{"http://h/a/b/l.jpg?a=1&b=2", "http://h/a/b/next.php",
                                "http://h/a/b/f.htm?a&b"}));
    // Without a follow list the same link is kept as a file, and the decoded extensions i.jpg and
    // e.jpg pass '.jpg'.
    Result files = ExtractFile(page, TypeLinks | TypeImages | TypeEmbeds, ".jpg", false);
    EXPECT_EQ(files.output, (Urls{"http://h/a/b/i.jpg?a=1&b=2", "http://h/a/b/l.jpg?a=1&b=2",
                                  "http://h/a/b/e.jpg?c=3"}));
    CLinkExtractor refresh(TypeLinks | TypeAnyExtension, "");
    ASSERT_TRUE(refresh.Scan(folder.Write(
        "refresh.html", "<meta http-equiv=refresh content=\"0;url=n.jpg?a=1&amp;b=2\">")));
    // The refresh target is decoded at scan time already, as the raw Links list shows.
    EXPECT_EQ(refresh.Links(), Urls{"n.jpg?a=1&b=2"});
}

TEST(LinkExtractorTest, UrlsLongerThanTheLimitAreDropped) {
    const size_t limit = CLinkExtractor::kMaxUrlLength;
    const std::string root = "http://h/a/b/";
    const std::string fits(limit - root.size() - 4, 'f');
    const std::string over(limit - root.size() - 3, 'o');
    test::TempFolder folder;
    std::string page = "<body><a href=\"" + fits + ".jpg\"><a href=\"" + over + ".jpg\">" +
                       "<a href=\"http://o/" + std::string(limit, 'q') + ".jpg\">" +
                       "<a href=\"//o/" + std::string(limit, 'q') + ".jpg\">" +
                       // Encoding makes a URL that fits three times as long.
                       "<a href=\"" + std::string(limit / 3, ' ') + ".jpg\">";
    Result r = ExtractFile(folder.Write("page.html", page), TypeLinks, ".jpg", false);
    ASSERT_EQ(r.output.size(), 1u);
    EXPECT_EQ(r.output[0], root + fits + ".jpg");
    EXPECT_EQ(r.output[0].size(), limit);
}

// Values that stay inside the 20000-byte folder would exceed the limit and are dropped. Each ../yN
// climbs to /a/ and ../../z.jpg to /, so 2000 y URLs plus one z URL remain once the repeated z
// values vanish. A total under 64 KiB shows that output size follows the kept URLs only.
TEST(LinkExtractorTest, LongPageUrlKeepsTheOutputBounded) {
    // Many short values against a page URL longer than the limit: only the values that climb
    // out of the long folder give URLs; before, every value copied the whole page URL.
    const std::string plainPath = "/a/" + std::string(20000, 'd') + "/page.htm";
    std::string page = "<body>";
    constexpr int kValues = 2000;
    for (int i = 0; i < kValues; ++i) {
        page += "<img src=\"x" + std::to_string(i) + ".jpg\"><a href=\"../y" + std::to_string(i) +
                ".jpg\"><a href=\"../../z.jpg\">";
    }
    test::TempFolder folder;
    Result r = ExtractFile(folder.Write("page.html", page), TypeLinks | TypeImages, ".jpg", false,
                           "http://h" + plainPath);
    ASSERT_EQ(r.output.size(), static_cast<size_t>(kValues) + 1);
    EXPECT_EQ(r.output[0], "http://h/a/y0.jpg");
    EXPECT_EQ(r.output[1], "http://h/z.jpg");
    EXPECT_EQ(r.output.back(), "http://h/a/y1999.jpg");
    size_t total = 0;
    for (const std::string& url : r.output) {
        total += url.size();
    }
    EXPECT_LT(total, size_t{64} << 10);
}

// Same-site means the exact host spelling with no port; H and h.evil are other hosts. A bare-host
// URL with a query gets no added slash, a fragment is cut off, and each followed URL must split
// back to host h.
TEST(LinkExtractorTest, FollowLinksOnTheSite) {
    struct Case {
        std::string value;
        std::string follow;  // empty: not followed
        std::string host;    // of the followed URL
    } cases[] = {
        {"http://h?page=3", "http://h?page=3", "h"},
        {"http://h/?page=3", "http://h/?page=3", "h"},
        {"http://h#top", "http://h", "h"},
        {"?page=4", "http://h/a/b/?page=4", "h"},
        {"http://h.evil/x.php", "", ""},
        {"http://h:81/x.php", "", ""},
        {"http://H/x.php", "", ""},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        std::string path = folder.Write("page.html", "<body><a href=\"" + c.value + "\">");
        Result r = ExtractFile(path, TypeLinks | TypeFollowLinks, ".jpg", true);
        EXPECT_TRUE(r.output.empty()) << c.value;
        if (c.follow.empty()) {
            EXPECT_TRUE(r.follow.empty()) << c.value;
            continue;
        }
        ASSERT_EQ(r.follow.size(), 1u) << c.value;
        EXPECT_EQ(r.follow[0], c.follow);
        CUrlParts next = CUrlParts::Split(r.follow[0]);
        ASSERT_TRUE(next.ok()) << c.value;
        EXPECT_EQ(next.host, c.host) << c.value;
    }
}

// Empty entries and a lone '.' are skipped, and when nothing remains Extensions() holds no list at
// all rather than an empty one. Entries keep their blanks and need no leading dot.
TEST(LinkExtractorTest, TurnsTheCombinedTextIntoAnExtensionList) {
    struct Case {
        std::string text;
        bool hasList;
        Urls entries;
    } cases[] = {
        {"", false, {}},
        {";", false, {}},
        {".", false, {}},
        {";;.jpg;;", true, {".jpg"}},
        {".gif; .jpg;", true, {".gif", " .jpg"}},
        {"jpg", true, {"jpg"}},
    };
    for (const Case& c : cases) {
        CLinkExtractor extractor(TypeLinks, c.text);
        ASSERT_EQ(extractor.Extensions().has_value(), c.hasList) << c.text;
        if (c.hasList) {
            EXPECT_EQ(*extractor.Extensions(), c.entries) << c.text;
        }
    }
}

// Only the last path part before '?' is tested, its final dot starts the extension, and case is
// ignored. A fragment is not stripped, so a.jpg#frag fails, and a '?' before the dot hides it. An
// entry with a blank (' .png') or two dots ('.tar.gz') never matches.
TEST(LinkExtractorTest, ExtensionTest) {
    CLinkExtractor extractor(TypeLinks, ".JPG;.gif; .png;.tar.gz");
    struct Case {
        const char* value;
        bool passes;
    } cases[] = {
        {"a.jpg", true},      {"dir/A.JpG", true},   {"a.gif?x=1.png", true}, {"a.png", false},
        {"dir.jpg/x", false}, {"a?x.gif", false},    {"x.tar.gz", false},     {"noext", false},
        {".gif", true},       {"a.jpg#frag", false}, {"a.jpeg", false},       {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extractor.PassesExtensionRule(c.value), c.passes) << c.value;
    }
    // With no list and no TypeAnyExtension nothing passes.
    CLinkExtractor noList(TypeLinks, ";");
    EXPECT_FALSE(noList.PassesExtensionRule("a.jpg"));
    CLinkExtractor anything(TypeLinks | TypeAnyExtension, "");
    EXPECT_TRUE(anything.PassesExtensionRule("noext"));
}

// An empty extension list blocks every file but not page collection, so the eight same-site follow
// URLs still come out.
TEST(LinkExtractorTest, EmptyListWithoutAnyExtensionStillCollectsPages) {
    const uint32_t type = TypeLinks | TypeImages | TypeFollowLinks;
    Result r = ExtractFixture("follow.html", type, "", true);
    EXPECT_TRUE(r.output.empty());
    EXPECT_EQ(r.follow.size(), 8u);
    Result files = ExtractFixture("follow.html", type, "", false);
    EXPECT_TRUE(files.output.empty());
}

// A value is a page when it carries a query, ends in '/', has no extension in its last part, or
// ends in a page extension in any case. A file extension without a query is not a page, and the
// match is whole, so .phps fails.
TEST(LinkExtractorTest, PageTest) {
    struct Case {
        const char* value;
        bool page;
    } cases[] = {
        {"a.php?x=1", true}, {"a.jpg?x=1", true}, {"list.HTML", true},  {"x.htm", true},
        {"x.asp", true},     {"x.jsp", true},     {"run.CGI", true},    {"sub/", true},
        {"noext", true},     {"v1.2/file", true}, {"photo.jpg", false}, {"a.phps", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLinkExtractor::LooksLikePage(c.value), c.page) << c.value;
    }
}

// ScanDescriptor reads from the file's start even though 16 bytes were consumed first, and the
// full lists still come out. The test closes fd itself after the scan.
TEST(LinkExtractorTest, ReadsAnOpenDescriptorFromItsStart) {
    int fd = ::open((std::string(KUREN_TEST_DATA) + "/frameset_refresh.html").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char skip[16];
    ASSERT_EQ(::read(fd, skip, sizeof skip), static_cast<ssize_t>(sizeof skip));
    CLinkExtractor extractor(TypeLinks, kImageExtensions);
    EXPECT_TRUE(extractor.ScanDescriptor(fd));
    ::close(fd);
    EXPECT_EQ(extractor.Links(), Urls{"next/photo01.jpg"});
    EXPECT_EQ(extractor.Pages(), (Urls{"menu.htm", "/main.html"}));
}

// Scan fails for a missing path and for a directory, but succeeds on an empty file and leaves its
// lists empty.
TEST(LinkExtractorTest, UnreadablePagesReportFailure) {
    test::TempFolder folder;
    CLinkExtractor missing(TypeLinks, kImageExtensions);
    EXPECT_FALSE(missing.Scan(folder.path() + "/missing.html"));
    CLinkExtractor directory(TypeLinks, kImageExtensions);
    EXPECT_FALSE(directory.Scan(folder.path()));
    CLinkExtractor empty(TypeLinks, kImageExtensions);
    EXPECT_TRUE(empty.Scan(folder.Write("empty.html", "")));
    EXPECT_TRUE(empty.Links().empty());
}

// The target is what follows 'url=' in content, matched in any case. A blank before '=' breaks the
// match and an empty target adds nothing. The match need not start a word, so 'curl=' counts.
TEST(LinkExtractorTest, RefreshTargetNeedsUrlAndEquals) {
    struct Case {
        std::string content;
        Urls links;
    } cases[] = {
        {"0; URL=a.jpg", {"a.jpg"}},
        {"5;url=http://o/b.gif", {"http://o/b.gif"}},
        {"0; URL=", {}},
        {"url=x", {"x"}},
        {"0; URL =a.jpg", {}},
        {"0; curl=c.jpg", {"c.jpg"}},
        {"no target", {}},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        std::string path =
            folder.Write("page.html", "<meta http-equiv=refresh content=\"" + c.content + "\">");
        CLinkExtractor extractor(TypeLinks | TypeAnyExtension, "");
        ASSERT_TRUE(extractor.Scan(path));
        EXPECT_EQ(extractor.Links(), c.links) << c.content;
    }
}

// NUL bytes don't stop the scan, and the unterminated single-quoted href ends at the next '>',
// giving q.jpg. The 3 MiB unclosed tag adds nothing. Repeats across the blocks collapse to the two
// URLs.
TEST(LinkExtractorTest, LargeSingleLinePageStaysBounded) {
    // 8 MiB on one line with NUL bytes, unterminated quotes and an oversized tag.
    std::string page = "<body>";
    const char kBlock[] = "<img src=\"p.jpg\">text\0<a href='q.jpg>more \0";
    const std::string block(kBlock, sizeof kBlock - 1);
    while (page.size() < (size_t{8} << 20)) {
        page += block;
    }
    page += "<img alt=\"" + std::string(3u << 20, 'x');
    test::TempFolder folder;
    Result r = ExtractFile(folder.Write("big.html", page), TypeLinks | TypeImages, ".jpg", false);
    EXPECT_EQ(r.output, (Urls{"http://h/a/b/p.jpg", "http://h/a/b/q.jpg"}));
}

// ExtractPageLinks takes its extension list from the groups in typeFlags, not from
// combinedExtensions, which it leaves as set. With the default image group the .ZIP link fails.
// After adding the archive group all four links pass. A missing page returns false and leaves
// output untouched.
TEST(LinkExtractorTest, FetchRunStepUsesTheOptionsGroups) {
    const std::string page = std::string(KUREN_TEST_DATA) + "/upper_multiline.html";
    CExtractOptions options;  // links of the image group only
    options.combinedExtensions = "stale";
    Urls output;
    ASSERT_TRUE(ExtractPageLinks(options, page, "h", "/a/b/page.htm", output, nullptr));
    EXPECT_TRUE(output.empty());  // the one link is a .ZIP
    EXPECT_EQ(options.combinedExtensions, "stale");

    options.typeFlags |= TypeArcGroup | TypeImages;
    ASSERT_TRUE(ExtractPageLinks(options, page, "h", "/a/b/page.htm", output, nullptr));
    EXPECT_EQ(output.size(), 4u);
    EXPECT_FALSE(ExtractPageLinks(options, page + ".missing", "h", "/", output, nullptr));
    EXPECT_EQ(output.size(), 4u);
}

}  // namespace
}  // namespace kuren
