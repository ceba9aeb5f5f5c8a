/*
 * Tests CUrlList on the RowStoreTest fixture. The tests cover how AddUrl fills the columns and
 * derives a Referer, which texts it refuses, and how DecodeUrl undoes percent escapes only where
 * the result stays valid text. They also cover which state and status make a row eligible, how
 * URLs are taken from pasted text and harvested lists, and how the URL cursor walks the rows. The
 * fixture's settings and options members are changed in place to switch behaviour such as decoding
 * and the digit filter.
 */
#include "urllist/url_list.h"

#include <gtest/gtest.h>

#include "row_store_test.h"

namespace kuren {
namespace {

using UrlListTest = test::RowStoreTest;

TEST_F(UrlListTest, AddUrlFillsTheRow) {
    struct Case {
        std::string url;
        std::string stored, shortDisplay, referer;
    } cases[] = {
        {"http://host", "http://host", "無題 / host", "http://host/"},
        {"http://host/a/b.jpg", "http://host/a/b.jpg", "b.jpg / host", "http://host/a/"},
        {"http://host/a/?q=1", "http://host/a/?q=1", "無題 / host", "http://host/a/?q=1"},
        {"http://h:8080/x.cgi?p=/y", "http://h:8080/x.cgi?p=/y", "x.cgi / h:8080",
         "http://h:8080/"},
        {"http://host/p.html#top", "http://host/p.html#top", "p.html / host", "http://host/"},
        {"HTTP://Host/a%20b.jpg", "HTTP://Host/a b.jpg", "a b.jpg / Host", "http://Host/"},
        {"http://h?page=3", "http://h?page=3", "無題 / h", "http://h/?page=3"},
        // The default Referer keeps the scheme of the URL.
        {"https://host/a/b.jpg", "https://host/a/b.jpg", "b.jpg / host", "https://host/a/"},
        {"HTTPS://host:8443", "HTTPS://host:8443", "無題 / host:8443", "https://host:8443/"},
    };
    for (const auto& c : cases) {
        int row = list.AddUrl(c.url);
        // AddUrl appends, so the returned index is always the last row.
        ASSERT_EQ(row, list.RowCount() - 1) << c.url;
        EXPECT_EQ(list.Text(row, UrlColumn::Status), "-");
        EXPECT_EQ(list.Text(row, UrlColumn::Time), "");
        EXPECT_EQ(list.Text(row, UrlColumn::File), "");
        EXPECT_EQ(list.Text(row, UrlColumn::Url), c.stored);
        EXPECT_EQ(list.Text(row, UrlColumn::Short), c.shortDisplay) << c.url;
        EXPECT_EQ(list.Text(row, UrlColumn::Referer), c.referer) << c.url;
        EXPECT_EQ(list.GetState(row), UrlState::New);
    }
    // A Referer passed to AddUrl replaces the derived one.
    int row = list.AddUrl("http://host/x.jpg", "http://ref/");
    EXPECT_EQ(list.Text(row, UrlColumn::Referer), "http://ref/");
}

TEST_F(UrlListTest, InvalidUrlsAreNotAdded) {
    // Each of these is refused because it has no scheme, a scheme other than http or https, or an
    // empty host. AddUrl then returns -1 and adds no row.
    for (const char* url :
         {"", "ftp://host/a", "http:///a", "http://", "https://", "www.host.com/a.jpg"}) {
        EXPECT_EQ(list.AddUrl(url), -1) << url;
    }
    EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(UrlListTest, DecodeUrlTable) {
    // A "+" becomes a blank only before the query, and after "?" escapes stay as written. A cut
    // escape such as "%4" stays while the "%41" after it still becomes "A". Escapes whose bytes
    // are not complete valid UTF-8 keep their form, while valid ones beside them decode, so
    // "%41%E3%81%82%FF" gives "Aあ%FF".
    struct Case {
        std::string in, out;
    } cases[] = {
        {"http://h/a%20b", "http://h/a b"},
        {"http://h/a+b", "http://h/a b"},
        {"http://h/a%2fb%2Fc", "http://h/a%2fb/c"},  // lower-case hex stays
        {"http://h/100%", "http://h/100%"},
        {"http://h/%4", "http://h/%4"},
        // An escape that ends the URL, and a cut one just before the end.
        {"http://h/a%41", "http://h/aA"},
        {"http://h/a%E3%81%82", "http://h/aあ"},
        {"http://h/a%E3%81", "http://h/a%E3%81"},
        {"http://h/a%4%41", "http://h/a%4A"},
        {"http://h/a%", "http://h/a%"},
        {"http://h/%G0", "http://h/%G0"},
        {"http://h/a%20?q=%20+x", "http://h/a ?q=%20+x"},
        {"http://h/%E3%81%82.jpg", "http://h/あ.jpg"},
        // Shift-JIS escapes would make the text invalid: kept as written.
        {"http://h/%82%A0.jpg", "http://h/%82%A0.jpg"},
        {"http://h/%E3%81x", "http://h/%E3%81x"},
        {"http://h/%41%E3%81%82%FF", "http://h/Aあ%FF"},
        {"http://h/%C0%AF", "http://h/%C0%AF"},        // overlong
        {"http://h/%ED%A0%80", "http://h/%ED%A0%80"},  // surrogate
        // Control characters would break lines and fields of the list files.
        {"http://h/a%0D%0Ab%09c%00%7F", "http://h/a%0D%0Ab%09c%00%7F"},
        {"http://h/plain", "http://h/plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.DecodeUrl(c.in), c.out) << c.in;
    }
    // With EnvNoUrlDecode set, DecodeUrl returns its input unchanged, "+" included.
    settings.envFlags |= EnvNoUrlDecode;
    EXPECT_EQ(list.DecodeUrl("http://h/a%20b+c"), "http://h/a%20b+c");
}

TEST_F(UrlListTest, EligibilityFollowsStateAndStatus) {
    // New and Retry rows are eligible, and Disabled and Done rows are not. A Failed row is refused
    // only when its status is exactly "ｴﾗｰ(404)" or "ｴﾗｰ(403)", so a trailing blank makes it
    // eligible again.
    struct Case {
        UrlState state;
        std::string status;
        bool eligible;
    } cases[] = {
        {UrlState::New, "-", true},
        {UrlState::Retry, "ｴﾗｰ(404)", true},
        {UrlState::Failed, "ｴﾗｰ(404)", false},
        {UrlState::Failed, "ｴﾗｰ(403)", false},
        {UrlState::Failed, "ｴﾗｰ(500)", true},
        {UrlState::Failed, "ｴﾗｰ(404) ", true},
        {UrlState::Disabled, "-", false},
        {UrlState::Done, "終了", false},
    };
    for (const auto& c : cases) {
        int row = list.AddUrl("http://h/a");
        list.SetState(row, c.state);
        list.SetText(row, UrlColumn::Status, c.status);
        EXPECT_EQ(list.IsEligible(row), c.eligible) << static_cast<int>(c.state) << " " << c.status;
    }
    // A state value outside the enumeration is stored as New.
    list.SetState(0, static_cast<UrlState>(7));
    EXPECT_EQ(list.GetState(0), UrlState::New);
    // StateMark gives the mark for Retry, Disabled and Done, and an empty mark for New and Failed.
    EXPECT_EQ(CUrlList::StateMark(UrlState::Retry), "再");
    EXPECT_EQ(CUrlList::StateMark(UrlState::Disabled), "無効");
    EXPECT_EQ(CUrlList::StateMark(UrlState::Done), "済");
    EXPECT_EQ(CUrlList::StateMark(UrlState::New), "");
    EXPECT_EQ(CUrlList::StateMark(UrlState::Failed), "");
}

TEST_F(UrlListTest, AddFromTextAddsEveryUrlInTextOrder) {
    struct Case {
        std::string text;
        std::vector<std::string> urls;
    } cases[] = {
        {"", {}},
        {"see http://h/a.jpg and more words", {"http://h/a.jpg"}},
        {"http://h/1\r\nhttp://h/2\nhttp://h/3", {"http://h/1", "http://h/2", "http://h/3"}},
        {"ttp://h/t.jpg\n", {"http://h/t.jpg"}},
        {"x ttp://h/t\nhttp://h/u\n", {"http://h/t", "http://h/u"}},
        {"http://h/a http://h/b\n", {"http://h/a", "http://h/b"}},
        {"http://h/a ttp://h/b\n", {"http://h/a", "http://h/b"}},
        {"ttp://h/b http://h/a\n", {"http://h/b", "http://h/a"}},
        // Candidates that do not split add nothing; the scheme counts in any case.
        {"http:///bad\nftp://h/x\nHTTP://h/up\n", {"HTTP://h/up"}},
        {"https://h/s.jpg\nttps://h/t.jpg\nx https://h/u\n",
         {"https://h/s.jpg", "https://h/t.jpg", "https://h/u"}},
        {"http://h/a\nhttps://h/b\nttp://h/c\nttps://h/d",
         {"http://h/a", "https://h/b", "http://h/c", "https://h/d"}},
        {"https://h/a http://h/b\n", {"https://h/a", "http://h/b"}},
        // A CR breaks no line; one at the end of a line is trimmed off.
        {"http://h/a\rb\nhttp://h/c\r", {"http://h/a\rb", "http://h/c"}},
        // Stored like any added URL: percent-decoded, raw blanks kept.
        {"see <http://h/a%20b.jpg>\nhttp://h/c d.jpg", {"http://h/a b.jpg", "http://h/c d.jpg"}},
    };
    for (const auto& c : cases) {
        // Cleared before each case so Urls() holds only that case's rows.
        list.ClearAll();
        EXPECT_EQ(list.AddFromText(c.text), static_cast<int>(c.urls.size())) << c.text;
        EXPECT_EQ(Urls(), c.urls) << c.text;
    }
}

TEST_F(UrlListTest, AddHarvestedFiltersAndRemovesDuplicates) {
    list.AddUrl("http://h/old1.jpg");
    list.AddUrl("http://h/keep.jpg");
    // Each harvested entry is a Referer, a tab, then the URL.
    std::vector<std::string> harvested = {
        "http://h/page.html\thttp://h/new2.jpg",    "http://h/page.html\thttp://h/old1.jpg",
        "http://h/page.html\thttp://h/nodigit.jpg", "http://h/page.html\thttp://h/new2.jpg",
        "http://h/p2/\thttp://h/b%20c3.jpg",        "http://h/p2/\tftp://h/x4.jpg"};
    // With TypeDigitInName set, "nodigit.jpg" is filtered out and the ftp entry is dropped. The
    // count of 4 covers new2, old1, new2 again and b c3, counted before duplicates go, so only two
    // rows are added.
    options.typeFlags |= TypeDigitInName;
    EXPECT_EQ(list.AddHarvested(harvested), 4);  // before duplicates went
    // AddHarvested empties the vector it is given.
    EXPECT_TRUE(harvested.empty());
    ASSERT_EQ(Urls(), (std::vector<std::string>{"http://h/old1.jpg", "http://h/keep.jpg",
                                                "http://h/new2.jpg", "http://h/b c3.jpg"}));
    EXPECT_EQ(list.Text(2, UrlColumn::Referer), "http://h/page.html");
    EXPECT_EQ(list.Text(3, UrlColumn::Referer), "http://h/p2/");
    // Harvested rows leave no undo step.
    EXPECT_FALSE(list.CanUndo());

    // With the flag cleared, a file name without digits is accepted.
    options.typeFlags &= ~TypeDigitInName;
    harvested = {"r\thttp://h/nodigit.jpg"};
    EXPECT_EQ(list.AddHarvested(harvested), 1);
    ASSERT_EQ(list.RowCount(), 5);
    EXPECT_EQ(list.Text(4, UrlColumn::Url), "http://h/nodigit.jpg");
}

TEST_F(UrlListTest, ClipboardUrlTakesTheFirstUrlOfTheFirstLine) {
    EXPECT_EQ(CUrlList::ClipboardUrl("http://h/a.jpg\r\nhttp://h/b").url, "http://h/a.jpg");
    EXPECT_EQ(CUrlList::ClipboardUrl("http://h/a.jpg\nx").fileName, "a.jpg");
    EXPECT_EQ(CUrlList::ClipboardUrl("http://h").url, "http://h/");
    EXPECT_EQ(CUrlList::ClipboardUrl("words\nhttp://h/a").url, "");
    EXPECT_EQ(CUrlList::ClipboardUrl("").url, "");
    // The first URL of that line, read as any text is.
    EXPECT_EQ(CUrlList::ClipboardUrl("see <http://h/a.jpg> or http://h/b\nx").url,
              "http://h/a.jpg");
    EXPECT_EQ(CUrlList::ClipboardUrl("x http:// then ttp://h/t.jpg.").url, "http://h/t.jpg");
}

TEST_F(UrlListTest, NextUrlWalksTheRows) {
    list.AddUrl("http://h/1");
    list.AddUrl("http://h/2");
    std::string url;
    std::vector<std::string> seen;
    // The cursor is reset before the first NextUrl. NextUrl fills the string and returns false
    // once it is past the last row, and stays false on later calls.
    list.ResetUrlCursor();
    while (list.NextUrl(&url)) {
        seen.push_back(url);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"http://h/1", "http://h/2"}));
    EXPECT_FALSE(list.NextUrl(&url));
}

}  // namespace
}  // namespace kuren
