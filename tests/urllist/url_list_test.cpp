#include "urllist/url_list.h"

#include <gtest/gtest.h>

namespace kuren {
namespace {

class UrlListTest : public ::testing::Test {
  protected:
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (int i = 0; i < list.RowCount(); ++i) {
            urls.push_back(list.Text(i, ColUrl));
        }
        return urls;
    }

    CAppSettings settings;
    CExtractOptions options;
    CUrlList list{settings, options};
};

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
    };
    for (const auto& c : cases) {
        int row = list.AddUrl(c.url);
        ASSERT_EQ(row, list.RowCount() - 1) << c.url;
        EXPECT_EQ(list.Text(row, ColStatus), "-");
        EXPECT_EQ(list.Text(row, ColTime), "");
        EXPECT_EQ(list.Text(row, ColFile), "");
        EXPECT_EQ(list.Text(row, ColUrl), c.stored);
        EXPECT_EQ(list.Text(row, ColShort), c.shortDisplay) << c.url;
        EXPECT_EQ(list.Text(row, ColReferer), c.referer) << c.url;
        EXPECT_EQ(list.GetState(row), StateNew);
    }
    int row = list.AddUrl("http://host/x.jpg", "http://ref/");
    EXPECT_EQ(list.Text(row, ColReferer), "http://ref/");
}

TEST_F(UrlListTest, InvalidUrlsAreNotAdded) {
    for (const char* url :
         {"", "ftp://host/a", "http:///a", "http://", "https://host/", "www.host.com/a.jpg"}) {
        EXPECT_EQ(list.AddUrl(url), -1) << url;
    }
    EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(UrlListTest, DecodeUrlTable) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"http://h/a%20b", "http://h/a b"},
        {"http://h/a+b", "http://h/a b"},
        {"http://h/a%2fb%2Fc", "http://h/a%2fb/c"},  // lower-case hex stays
        {"http://h/100%", "http://h/100%"},
        {"http://h/%4", "http://h/%4"},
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
    settings.envFlags |= EnvNoUrlDecode;
    EXPECT_EQ(list.DecodeUrl("http://h/a%20b+c"), "http://h/a%20b+c");
}

TEST_F(UrlListTest, EligibilityFollowsStateAndStatus) {
    struct Case {
        int state;
        std::string status;
        bool eligible;
    } cases[] = {
        {StateNew, "-", true},
        {StateRetry, "ｴﾗｰ(404)", true},
        {StateFailed, "ｴﾗｰ(404)", false},
        {StateFailed, "ｴﾗｰ(403)", false},
        {StateFailed, "ｴﾗｰ(500)", true},
        {StateFailed, "ｴﾗｰ(404) ", true},
        {StateDisabled, "-", false},
        {StateDone, "終了", false},
    };
    for (const auto& c : cases) {
        int row = list.AddUrl("http://h/a");
        list.SetState(row, c.state);
        list.SetText(row, ColStatus, c.status);
        EXPECT_EQ(list.IsEligible(row), c.eligible) << c.state << " " << c.status;
    }
    list.SetState(0, 7);
    EXPECT_EQ(list.GetState(0), StateNew);
    EXPECT_EQ(CUrlList::StateMark(1), "再");
    EXPECT_EQ(CUrlList::StateMark(3), "無効");
    EXPECT_EQ(CUrlList::StateMark(4), "済");
    EXPECT_EQ(CUrlList::StateMark(0), "");
    EXPECT_EQ(CUrlList::StateMark(2), "");
}

}  // namespace
}  // namespace kuren
