/*
 * Tests CHtmlFetchRun, which fetches one page, extracts the URLs it links to and adds them to the
 * URL list as rows with a Referer. It also fetches frames and, when the type flags allow it,
 * linked pages of the same site. Each case routes pages on the loopback server and runs Fetch to
 * the end on the test thread. It then compares the requested paths, the added rows, the one queued
 * RunMessage and the status bar texts, and checks that the temp and store folders are left empty.
 * The last tests call PageReferer and IsTextContentType directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/run/html_fetch_context.h"
#include "engine/run/html_fetch_run.h"
#include "engine/run/run_events.h"
#include "engine/run/run_fixture.h"
#include "support/test_server.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

using test::Reply;
using testing::RecordingPoster;

// Reads a test data file whole in binary mode; an empty result, which is also what a file that
// cannot be opened gives, records a failure but returns the empty text.
std::string Fixture(const char* name) {
    std::ifstream in(std::string(KUREN_TEST_DATA) + "/" + name, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_FALSE(text.empty()) << name;
    return text;
}

// A 200 reply with the given Content-Type; each header in extraHeaders must end with CRLF because
// it is appended after the Content-Type line.
Reply Page(const std::string& body, const std::string& type = "text/html",
           const std::string& extraHeaders = "") {
    return Reply::Status(200, body, "Content-Type: " + type + "\r\n" + extraHeaders);
}

// A row as the run adds it: URL and Referer.
struct Row {
    std::string url;
    std::string referer;
    // Defaulted equality lets vectors of rows be compared in one EXPECT_EQ, and the printer below
    // shows them on failure.
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.url << " <- " << row.referer;
}

class HtmlFetchRunTest : public testing::RunTest {
  protected:
    // Runs the fetch of one page to its end on this thread.
    void Fetch(const std::string& pageUrl, bool cancelAfterRequests = false,
               size_t requestsBeforeCancel = 0) {
        CHtmlFetchRun::Options runOptions;
        // An empty tempFolder means the fixture's temp folder; one failure case sets a folder that
        // does not exist.
        runOptions.tempFolder = tempFolder.empty() ? temp : tempFolder;
        runOptions.mainWindowPoster = &mainWindow;
        runOptions.messages = &messages;
        runOptions.onStatusBar = [this](const std::string& text) { statusBar.push_back(text); };
        // Each call replaces the previous run, so run always refers to the latest fetch when a
        // test checks it after Fetch.
        run = std::make_unique<CHtmlFetchRun>(list, settings, options, runOptions);
        run->StartHtmlFetch(pageUrl);
        // With cancelling on, waits until the server has seen the given number of requests, then
        // cancels; RunToEnd is still needed so the run can finish and report.
        if (cancelAfterRequests) {
            ASSERT_TRUE(server.WaitForRequests(requestsBeforeCancel));
            run->CancelAll();
        }
        run->RunToEnd();
        EXPECT_TRUE(run->Ended());
        // Every fetch posts exactly one event to the main window, MessageQueued, even in the cases
        // where no message is queued.
        EXPECT_EQ(mainWindow.ids(), std::vector<RunEvent>{RunEvent::MessageQueued});
    }

    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        for (int i = 0; i < list.RowCount(); ++i) {
            rows.push_back({list.Text(i, UrlColumn::Url), list.Text(i, UrlColumn::Referer)});
        }
        return rows;
    }

    // The saved pages are gone and nothing was written anywhere else.
    void ExpectNothingLeft() const {
        EXPECT_TRUE(std::filesystem::is_empty(temp));
        EXPECT_TRUE(std::filesystem::is_empty(store));
        ExpectContained();
    }

    std::string tempFolder;  // the temporary folder of the run when not temp/
    RecordingPoster mainWindow;
    std::vector<RunMessage> messages;
    std::vector<std::string> statusBar;
    std::unique_ptr<CHtmlFetchRun> run;
};

TEST_F(HtmlFetchRunTest, PagesFramesAndMessages) {
    // The retry question the run queues for a 404 answer.
    const std::string notFound = "エラーが発生しました。(ｴﾗｰ(404))\r\nリトライしますか？";
    server.Route("/frames.htm", Page(Fixture("html_fetch_frames.htm")));
    // Declared as image/gif, so its body is not searched and its link is never requested or added.
    server.Route("/pic.gif", Page("GIF89a<a href=\"never.jpg\">", "image/gif"));
    server.Route("/menu.htm", Page(Fixture("html_fetch_menu.htm")));
    server.Route("/moved", Reply::Status(302, "",
                                         "Location: " + server.Url("/t/target.htm") +
                                             "\r\nContent-Type: text/html\r\n"));
    server.Route("/t/target.htm", Page(Fixture("html_fetch_target.htm")));
    // A JPEG page cannot be parsed: the message is kHtmlFetchNotParsable with the AddPageUrl kind.
    server.Route("/photo.jpg", Page("\xff\xd8<body><a href=\"p.jpg\">", "image/jpeg"));
    // The type is matched without regard to case, so TEXT/plain is searched like HTML.
    server.Route("/plain.txt", Page("<body><a href=\"d1.jpg\">", "TEXT/plain"));
    // Content-Location makes the links found on the page take that URL as their Referer, while the
    // page is still fetched from the test server.
    server.Route("/located.htm", Page("<body><a href=\"e1.jpg\">", "text/html",
                                      "Content-Location: http://mirror.example/real.htm\r\n"));
    server.Route("/empty.htm", Page("<html><body>nothing here</body></html>"));
    // gone.htm has no route, so this page's second frame gets a 404.
    server.Route("/lastbad.htm",
                 Page("<body><a href=f1.jpg><iframe src=menu.htm><iframe src=gone.htm></body>"));
    // The link to another host is not requested even when following links.
    server.Route("/follow.htm", Page("<body><a href=x1.jpg><a href=sub.htm>"
                                     "<a href=\"http://elsewhere.example/o.htm\"></body>"));
    server.Route("/sub.htm", Page("<body><a href=y1.jpg></body>"));

    struct Case {
        const char* page;
        std::vector<const char*> requested;  // paths in order; each with the page as Referer
        std::vector<std::pair<const char*, const char*>> rows;  // URL path, Referer (path or URL)
        std::string message;                                    // empty when none is queued
        RunMessageKind kind;
        uint32_t typeFlags = TypeLinks | TypeImageGroup;
    };
    const Case cases[] = {
        // The image frame neither ends the run nor hides the text frame after it.
        {"/frames.htm",
         {"/frames.htm", "/pic.gif", "/menu.htm"},
         {{"/a1.jpg", "/frames.htm"}, {"/b1.jpg", "/menu.htm"}},
         "",
         RunMessageKind::Ok},
        // The target of a redirect is searched, its frames are not followed.
        {"/moved",
         {"/moved", "/t/target.htm"},
         {{"/t/c1.jpg", "/t/target.htm"}},
         "",
         RunMessageKind::Ok},
        {"/photo.jpg", {"/photo.jpg"}, {}, kHtmlFetchNotParsable, RunMessageKind::AddPageUrl},
        {"/plain.txt", {"/plain.txt"}, {{"/d1.jpg", "/plain.txt"}}, "", RunMessageKind::Ok},
        {"/located.htm",
         {"/located.htm"},
         {{"/e1.jpg", "http://mirror.example/real.htm"}},
         "",
         RunMessageKind::Ok},
        {"/empty.htm", {"/empty.htm"}, {}, kHtmlFetchNothingFound, RunMessageKind::OpenOptions},
        {"/missing.htm", {"/missing.htm"}, {}, notFound, RunMessageKind::Retry},
        // The last page decides the question; the links found before it are added all the same.
        {"/lastbad.htm",
         {"/lastbad.htm", "/menu.htm", "/gone.htm"},
         {{"/f1.jpg", "/lastbad.htm"}, {"/b1.jpg", "/menu.htm"}},
         notFound,
         RunMessageKind::Retry},
        // Only the linked pages of the same site are searched.
        {"/follow.htm",
         {"/follow.htm", "/sub.htm"},
         {{"/y1.jpg", "/sub.htm"}},
         "",
         RunMessageKind::Ok,
         TypeLinks | TypeImageGroup | TypeFollowLinks},
    };
    // The server is shared by all cases, so before marks the first request of this case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        list.ClearAll();
        messages.clear();
        statusBar.clear();
        mainWindow.Clear();
        options.typeFlags = c.typeFlags;
        const size_t before = server.RequestCount();
        const std::string pageUrl = server.Url(c.page);

        Fetch(pageUrl);

        std::vector<std::string> paths;
        for (size_t i = before; i < server.RequestCount(); ++i) {
            paths.push_back(server.Request(i).path);
            // Every request, including frames and followed pages, carries the starting page's URL
            // as its Referer.
            EXPECT_EQ(server.Request(i).Header("Referer"), pageUrl) << server.Request(i).path;
        }
        EXPECT_EQ(paths, std::vector<std::string>(c.requested.begin(), c.requested.end()));
        std::vector<Row> expected;
        for (const auto& [url, referer] : c.rows) {
            const std::string ref = referer;
            // A Referer starting with '/' is a path on the test server; any other is a full URL
            // taken as it is.
            expected.push_back({server.Url(url), ref[0] == '/' ? server.Url(ref) : ref});
        }
        EXPECT_EQ(Rows(), expected);
        if (c.message.empty()) {
            // The streamed text is built only when the check fails, which is when messages is not
            // empty.
            EXPECT_TRUE(messages.empty()) << messages.front().text;
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(messages[0].kind, c.kind);
        }
        // Each fetch shows exactly one status text.
        EXPECT_EQ(statusBar, std::vector<std::string>{"HTMLからURLを抽出しています"});
        // No case stops the run, not even those ending with the retry question.
        EXPECT_FALSE(run->Stopped());
        ExpectNothingLeft();
    }
}

TEST_F(HtmlFetchRunTest, RunState) {
    server.Route("/one.htm", Page("<body><a href=\"z1.jpg\"></body>"));
    Fetch(server.Url("/one.htm"));
    // After one page the run has one job, its next job index has moved past it, and no worker is
    // alive.
    EXPECT_EQ(run->run().JobCount(), 1);
    EXPECT_EQ(run->run().NextJobIndex(), 1);
    EXPECT_EQ(run->run().liveWorkers.load(), 0);
    // The page and the one row added from it count neither as a success nor as a failure.
    EXPECT_EQ(run->run().SuccessCount(), 0);
    EXPECT_EQ(run->run().FailureCount(), 0);
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_TRUE(run->CollectWorkers().empty());
}

// The page never arrives: the retry question with the reason, and no file anywhere.
TEST_F(HtmlFetchRunTest, FailuresBeforeThePage) {
    struct Case {
        std::string pageUrl;
        std::string tempFolder;
        const char* status;
    };
    // A URL that cannot be parsed fails with the connection error status; a temp folder that does
    // not exist fails with the file open error; neither reaches the server.
    const Case cases[] = {
        {"not a url", "", "接続ｴﾗｰ"},
        {server.Url("/a.htm"), root + "/no-such-folder", "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageUrl + " " + c.tempFolder);
        messages.clear();
        mainWindow.Clear();
        tempFolder = c.tempFolder;
        Fetch(c.pageUrl);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text,
                  std::string("エラーが発生しました。(") + c.status + ")\r\nリトライしますか？");
        EXPECT_EQ(messages[0].kind, RunMessageKind::Retry);
        EXPECT_EQ(list.RowCount(), 0);
        ExpectNothingLeft();
    }
    EXPECT_EQ(server.RequestCount(), 0u);
}

// Stopped while a frame page is arriving: the next frame is not fetched, the page saved so
// far is deleted, and the links found before are added with the retry question.
TEST_F(HtmlFetchRunTest, CancelDuringFramePage) {
    // The page has a link and two frames; slow.htm promises 1000 bytes, sends only part of its
    // body, then holds the connection open.
    server.Route("/page.htm",
                 Page("<body><a href=g1.jpg><iframe src=slow.htm><iframe src=next.htm></body>"));
    server.Route("/slow.htm",
                 Reply()
                     .Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n"
                           "\r\n<body><a href=h1.jpg>")
                     .Hold());
    // Cancels once page.htm and slow.htm have been requested, while slow.htm is still arriving.
    Fetch(server.Url("/page.htm"), true, 2);

    EXPECT_TRUE(run->Stopped());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "エラーが発生しました。(ｷｬﾝｾﾙ)\r\nリトライしますか？");
    EXPECT_EQ(messages[0].kind, RunMessageKind::Retry);
    // The link in the partial slow.htm is not added; only the one found on the first page is.
    EXPECT_EQ(Rows(), (std::vector<Row>{{server.Url("/g1.jpg"), server.Url("/page.htm")}}));
    // next.htm is never requested.
    EXPECT_EQ(server.RequestCount(), 2u);
    ExpectNothingLeft();
}

TEST(HtmlFetchContextTest, PageReferer) {
    // The base page has a port, a directory path and a query containing '/'.
    const CUrlParts page = CUrlParts::Split("http://h:81/dir/sub/page.cgi?x=/y");
    ASSERT_TRUE(page.ok());
    const std::pair<const char*, const char*> cases[] = {
        {"", "http://h:81/dir/sub/page.cgi?x=/y"},
        {"http://other/real.htm", "http://other/real.htm"},
        {"HTTP://other/real.htm", "HTTP://other/real.htm"},
        {"//cdn.example/a.htm", "http://cdn.example/a.htm"},
        {"/root.htm", "http://h:81/root.htm"},
        {"page.ja.htm", "http://h:81/dir/sub/page.ja.htm"},
        {"https://secure/a.htm", "https://secure/a.htm"},
        {"ftp://other/a.htm", "http://h:81/dir/sub/page.cgi?x=/y"},
        {"http://", "http://h:81/dir/sub/page.cgi?x=/y"},
        {"a\tb.htm", "http://h:81/dir/sub/page.cgi?x=/y"},
    };
    for (const auto& [location, referer] : cases) {
        EXPECT_EQ(PageReferer(page, location), referer) << location;
    }
}

TEST(HtmlFetchContextTest, PageRefererOfAnHttpsPage) {
    const CUrlParts page = CUrlParts::Split("https://h/dir/page.htm");
    ASSERT_TRUE(page.ok());
    // For an HTTPS page, protocol-relative and relative locations take https, while an absolute
    // http URL stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"", "https://h/dir/page.htm"},
        {"//cdn.example/a.htm", "https://cdn.example/a.htm"},
        {"/root.htm", "https://h/root.htm"},
        {"sub.htm", "https://h/dir/sub.htm"},
        {"http://plain/a.htm", "http://plain/a.htm"},
    };
    for (const auto& [location, referer] : cases) {
        EXPECT_EQ(PageReferer(page, location), referer) << location;
    }
}

TEST(HtmlFetchContextTest, TextContentType) {
    // Accepted types start with "text" in any letter case, with or without parameters.
    for (const char* type : {"text/html", "TEXT/plain", "Text", "text/html; charset=Shift_JIS"}) {
        EXPECT_TRUE(IsTextContentType(type)) << type;
    }
    // An empty type, the prefix "tex", a leading space and application/xhtml+xml are all rejected.
    for (const char* type : {"", "tex", "image/gif", " text/html", "application/xhtml+xml"}) {
        EXPECT_FALSE(IsTextContentType(type)) << type;
    }
}

}  // namespace
}  // namespace kuren
