/*
 * Drives the transfer worker against the loopback test server in two ways: through a whole
 * CPassDriver pass, or as a single CTransferWorker that the test steps by hand. RunPass builds a
 * driver over the fixture's list and settings, starts it and runs it to the end, and records each
 * window title it sets. LoneWorker bundles a CRunState, the CTransferSettings built from the app
 * settings, and one worker seeded with the first job of the list. The tests check each row's
 * status text, state, saved path and file bytes, along with the requests the server received and
 * the events posted to recording posters. ApplyStarted and ApplyDone replay on the test thread
 * what the manager would apply for each posted event.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/run/pass_driver.h"
#include "engine/run/run_events.h"
#include "engine/run/run_fixture.h"
#include "engine/run/run_state.h"
#include "engine/run/transfer_settings.h"
#include "engine/run/transfer_worker.h"
#include "support/test_server.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

using test::Reply;
using test::Resource;
using testing::RecordingPoster;

// Extends the shared run fixture with a pass whose driver stays readable after it ends, and with a
// worker the test drives itself.
class WorkerTest : public testing::RunTest {
  protected:
    // One pass over the list; the driver is kept for looking at counts and figures.
    void RunPass() {
        // onTitle appends every title, so a test can check the last one a pass set.
        CPassDriver::Options driverOptions = PassOptions();
        driverOptions.onTitle = [this](const std::string& title) { titles.push_back(title); };
        driver = std::make_unique<CPassDriver>(list, settings, driverOptions);
        auto start = driver->StartRun();
        // On a refused start, the fatal assertion returns from this helper only, so RunToEnd is
        // skipped and the test itself carries on.
        ASSERT_TRUE(start.started) << start.message;
        driver->RunToEnd();
        // Ended must hold once RunToEnd returns; a pass that came back early would fail here.
        EXPECT_TRUE(driver->Ended());
    }

    // The run state and one worker for the whole list, driven by the test itself.
    struct LoneWorker {
        // The run state starts empty here; MakeLoneWorker fills its job list.
        explicit LoneWorker(const CAppSettings& settings) : shared(settings) {}
        CRunState run;
        CTransferSettings shared;
        // Declared after run and shared, so it is destroyed first; the setup it was built from
        // points at both of them.
        std::unique_ptr<CTransferWorker> worker;
    };
    void MakeLoneWorker(LoneWorker& lone, Poster* manager = nullptr, Poster* panel = nullptr) {
        // BuildJobList returns an empty string on success; any text is the reason the list was
        // refused.
        ASSERT_EQ(lone.run.BuildJobList(list), "");
        // No driver counts workers here, so the count is set by hand; WorkerMain brings it back to
        // zero when the worker leaves.
        lone.run.liveWorkers = 1;
        WorkerSetup setup;
        setup.run = &lone.run;
        setup.settings = &lone.shared;
        // Either poster may be null; tests that only step the worker post to nobody.
        setup.manager = manager;
        setup.panel = panel;
        // The worker starts on the list's first eligible entry, so the list must hold at least one
        // row.
        auto ticket = lone.run.TakeNextEntry();
        lone.worker = std::make_unique<CTransferWorker>(
            setup, CDownloadJob::Build(ticket->url, ticket->row, nullptr, "", settings), 0);
    }

    std::string StorePath(const std::string& relative) const { return store + "/" + relative; }

    // Kept after RunPass so tests can read run() counts and figures(0) of the finished pass.
    std::unique_ptr<CPassDriver> driver;
    // Never cleared, so a test that runs several passes sees the titles of all of them.
    std::vector<std::string> titles;
};

// One row per kind of answer, twelve in all, spread over three connections; the outcome table
// gives each row's status, state, file name and expected bytes.
TEST_F(WorkerTest, OutcomesOfOneUrl) {
    const std::string host = "127.0.0.1_" + std::to_string(server.port());
    server.Route("/ok.bin", Reply::Status(200, "hello body"));
    server.Route("/missing.bin", Reply::Status(404, "gone"));
    server.Route("/nolength.bin", Reply::Status(200, "no length here", "", false));
    Resource cut = Resource::Generated(10000);
    cut.cutAfter = 5000;
    server.Serve("/cut.bin", cut);
    // A relative Location is not followed; the status quotes it as sent.
    server.Route("/relative.bin", Reply::Status(302, "", "Location: /elsewhere.bin\r\n"));
    // The reset comes after 10 of the 100 announced bytes; the row fails, but the ten bytes stay
    // on disk for a later resume.
    server.Route("/dropped.bin",
                 Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789").Reset());
    server.Route("/list.cgi?page=2",
                 Reply::Status(200, "<html></html>", "Content-Type: text/html\r\n"));
    // More bytes than announced, and the connection kept open after them.
    server.Route("/padded.bin",
                 Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA").Silence());
    // "12abc" is not a number, so the answer is refused as a receive error and no file is made.
    server.Route("/badlength.bin",
                 Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\nhello"));
    // The interim 100 answer is skipped, and the 200 that follows on the same connection supplies
    // the body.
    server.Route("/interim.bin", Reply::Raw("HTTP/1.1 100 Continue\r\n\r\n"
                                            "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfinal"));
    // 101 would hand the connection over to another protocol: never waited past.
    server.Route("/switching.bin", Reply::Raw("HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n"
                                              "Connection: Upgrade\r\n\r\n"
                                              "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nlater")
                                       .Silence());
    // TAB, 0x01, CR and 0x7F inside the Location come back percent-encoded in the status (%09,
    // %01, %0D, %7F).
    server.Route("/control.bin", Reply::Raw("HTTP/1.1 302 Found\r\nLocation: /a\tb\x01\rc\x7f\r\n"
                                            "Content-Length: 0\r\n\r\n"));

    const std::vector<testing::ExpectedRow> outcomes = {
        {"/ok.bin", "終了", UrlState::Done, "ok.bin", "hello body"},
        {"/missing.bin", "ｴﾗｰ(404)", UrlState::Failed, "", nullptr},
        {"/nolength.bin", "終了", UrlState::Done, "nolength.bin", "no length here"},
        {"/cut.bin", "途中終了(5.00/10.00Kb)", UrlState::Failed, "cut.bin", nullptr},
        {"/relative.bin", "ﾛｹｰｼｮﾝ回避(URL:/elsewhere.bin)", UrlState::Failed, "", nullptr},
        {"/dropped.bin", "強制切断", UrlState::Failed, "dropped.bin", "0123456789"},
        // A generated name with the extension of the Content-Type.
        {"/list.cgi?page=2", "終了*(ﾌｧｲﾙ名:list.cgi_PARAM*", UrlState::Done, "list.cgi_PARAM*.htm",
         "<html></html>"},
        {"/padded.bin", "終了", UrlState::Done, "padded.bin", "hello"},
        {"/badlength.bin", "受信ｴﾗｰ", UrlState::Failed, "", nullptr},
        {"/interim.bin", "終了", UrlState::Done, "interim.bin", "final"},
        {"/switching.bin", "ｴﾗｰ(101)", UrlState::Failed, "", nullptr},
        // A server's text in a status never carries a control byte or a TAB.
        {"/control.bin", "ﾛｹｰｼｮﾝ回避(URL:/a%09b%01%0Dc%7F)", UrlState::Failed, "", nullptr},
    };
    AddRows(server, outcomes);
    settings.connectionCount = 3;
    RunPass();
    ExpectRows(StorePath(host), outcomes);
    EXPECT_EQ(ReadFile(StorePath(host + "/cut.bin")), test::PatternText(0, 5000));
    // ok, nolength, list.cgi, padded and interim are the five successes; the other seven rows
    // fail.
    EXPECT_EQ(driver->run().SuccessCount(), 5);
    EXPECT_EQ(driver->run().FailureCount(), 7);
    // rfind with position 0 is a prefix test: the request line carries a path, not an absolute
    // URL.
    EXPECT_EQ(server.Request(0).raw.rfind("GET /", 0), 0u);
    ExpectContained();
}

// An ftp URL cannot be split into a host and path for HTTP, so its row ends without a connection
// or a file.
TEST_F(WorkerTest, UrlThatDoesNotSplitEndsAtOnceWithoutFiles) {
    server.Route("/first.bin", Reply::Status(200, "first"));
    AddRow(server.Url("/first.bin"));
    CUrlRow bad;
    bad.Field(UrlColumn::Url) = "ftp://host/file.bin";
    // Inserted at index 1, after the working row, so the same single worker meets it second.
    list.InsertRows(1, {bad});
    settings.connectionCount = 1;  // the same worker takes both
    RunPass();
    EXPECT_EQ(Status(1), "接続ｴﾗｰ");
    EXPECT_EQ(list.GetState(1), UrlState::Failed);
    EXPECT_EQ(SavedPath(1), "");
    // One connection in all proves the bad row never connected.
    EXPECT_EQ(server.ConnectionCount(), 1u);
    // Nothing was created for it, and the file of the URL before it is still there.
    EXPECT_EQ(Status(0), "終了");
    EXPECT_EQ(ReadFile(SavedPath(0)), "first");
    size_t entries = 0;
    // Counts folders and files alike; the expected two are the host folder and first.bin.
    for (auto it = std::filesystem::recursive_directory_iterator(store);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        ++entries;
    }
    EXPECT_EQ(entries, 2u);  // the host folder and first.bin
}

// Two hops (301 then 302) end on a 200; only the final name is saved, and the Referer goes out
// with every request.
TEST_F(WorkerTest, AbsoluteRedirectIsFollowedForTheSameRow) {
    server.Route("/old.bin",
                 Reply::Status(301, "moved", "Location: " + server.Url("/new.bin") + "\r\n"));
    server.Route("/new.bin",
                 Reply::Status(302, "", "Location: " + server.Url("/final.bin") + "\r\n"));
    server.Route("/final.bin", Reply::Status(200, "final body"));
    const int row = AddRow(server.Url("/old.bin"));
    list.SetText(row, UrlColumn::Referer, "http://ref.example/");
    RunPass();
    EXPECT_EQ(Status(row), "終了");
    EXPECT_EQ(list.GetState(row), UrlState::Done);
    const std::string host = "127.0.0.1_" + std::to_string(server.port());
    EXPECT_EQ(SavedPath(row), StorePath(host + "/final.bin"));
    EXPECT_EQ(ReadFile(SavedPath(row)), "final body");
    EXPECT_FALSE(std::filesystem::exists(StorePath(host + "/old.bin")));
    EXPECT_FALSE(std::filesystem::exists(StorePath(host + "/new.bin")));
    ASSERT_EQ(server.RequestCount(), 3u);
    for (const auto& request : server.Requests()) {
        EXPECT_EQ(request.Header("Referer"), "http://ref.example/");
    }
    // The row was started three times, once per URL, and finished once.
    EXPECT_EQ(titles.size(), 3u);
    EXPECT_EQ(driver->run().SuccessCount() + driver->run().FailureCount(), 1);
}

// Covers a self-redirect, a two-URL loop, and chains that are exactly at and one past the hop
// limit.
TEST_F(WorkerTest, RedirectLoopsEndAtOnceAndChainsAfterTwentyHops) {
    // Every redirect answer counts its requests and gives up after 100, so a worker that
    // follows without limit ends anyway (with a wrong status) instead of running on.
    auto redirect = [this](std::string to) {
        // Each route gets its own counter; the shared_ptr keeps it alive inside the stored handler
        // across every call and every pass of the test.
        auto count = std::make_shared<std::atomic<int>>(0);
        return [this, to, count](const test::ReceivedRequest&) {
            if (++*count > 100) {
                return Reply::Status(200, "gave up");
            }
            return Reply::Status(302, "", "Location: " + server.Url(to) + "\r\n");
        };
    };
    server.Route("/self.bin", redirect("/self.bin"));
    server.Route("/ping.bin", redirect("/pong.bin"));
    server.Route("/pong.bin", redirect("/ping.bin"));
    // Routes /c0 to /c20 each point to the next one, and /c21 answers with the body.
    for (int i = 0; i < 21; ++i) {
        server.Route("/c" + std::to_string(i), redirect("/c" + std::to_string(i + 1)));
    }
    server.Route("/c21", Reply::Status(200, "far"));
    struct Case {
        const char* path;
        const char* status;
        size_t requests;
    } cases[] = {
        {"/self.bin", "ﾘﾀﾞｲﾚｸﾄ過多", 1},
        {"/ping.bin", "ﾘﾀﾞｲﾚｸﾄ過多", 2},
        {"/c1", "終了", 21},  // twenty hops are followed
        {"/c0", "ﾘﾀﾞｲﾚｸﾄ過多", 21},
    };
    const std::string host = "127.0.0.1_" + std::to_string(server.port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        list.ClearAll();
        const int row = AddRow(server.Url(c.path));
        // Taken after AddRow, yet before the pass, so only this case's requests are counted.
        const size_t before = server.RequestCount();
        RunPass();
        EXPECT_EQ(Status(row), c.status);
        EXPECT_EQ(server.RequestCount() - before, c.requests);
        if (std::string(c.status) == "終了") {
            EXPECT_EQ(ReadFile(SavedPath(row)), "far");
        } else {
            EXPECT_EQ(list.GetState(row), UrlState::Failed);
            EXPECT_EQ(SavedPath(row), "");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(StorePath(host + "/self.bin")));
    EXPECT_FALSE(std::filesystem::exists(StorePath(host + "/ping.bin")));
}

// Userinfo in the URL never reaches the wire, and port 0 fails before any request is sent.
TEST_F(WorkerTest, RequestGoesOnlyWhereTheUrlNamesIt) {
    server.Route("/u.bin", Reply::Status(200, "user"));
    const std::string hostPort = server.hostPort();
    AddRow("http://someone:secret@" + hostPort + "/u.bin");
    AddRow("http://127.0.0.1:0/zero.bin");
    settings.connectionCount = 1;
    RunPass();
    EXPECT_EQ(Status(0), "終了");
    ASSERT_EQ(server.RequestCount(), 1u);
    // The Host header carries only host:port, without the user part.
    EXPECT_EQ(server.Request(0).Header("Host"), hostPort);
    EXPECT_EQ(server.Request(0).raw.find("secret"), std::string::npos);
    EXPECT_EQ(Status(1), "接続ｴﾗｰ");
}

TEST_F(WorkerTest, RedirectsAreNotFollowedWhenForbidden) {
    // With this flag set, every Location is reported instead of followed.
    settings.envFlags |= EnvNoLocation;
    const std::string target = server.Url("/new.bin");
    server.Route("/old.bin", Reply::Status(301, "", "Location: " + target + "\r\n"));
    const int row = AddRow(server.Url("/old.bin"));
    RunPass();
    EXPECT_EQ(Status(row), "ﾛｹｰｼｮﾝ回避(URL:" + target + ")");
    EXPECT_EQ(server.RequestCount(), 1u);
    // Either nothing was stored at all, or at least no file was made under the redirecting URL's
    // name.
    EXPECT_TRUE(std::filesystem::is_empty(store) ||
                !std::filesystem::exists(
                    StorePath("127.0.0.1_" + std::to_string(server.port()) + "/old.bin")));
}

// The first pass is cut at 120000 of 300000 bytes; the second resumes from the kept bytes with a
// HEAD followed by a ranged GET.
TEST_F(WorkerTest, CutDownloadIsResumedByteForByteInTheNextPass) {
    const int64_t length = 300000;
    Resource cut = Resource::Generated(length, "\"v1\"");
    cut.cutAfter = 120000;
    server.Serve("/big.bin", cut);
    const int row = AddRow(server.Url("/big.bin"));
    RunPass();
    EXPECT_EQ(Status(row), "途中終了(120.00/300.00Kb)");
    EXPECT_EQ(list.GetState(row), UrlState::Failed);

    // The same ETag as before lets the If-Range resume go ahead.
    server.Serve("/big.bin", Resource::Generated(length, "\"v1\""));
    const size_t before = server.RequestCount();
    RunPass();
    EXPECT_EQ(Status(row), "終了");
    EXPECT_EQ(list.GetState(row), UrlState::Done);
    EXPECT_EQ(ReadFile(SavedPath(row)), test::PatternText(0, length));
    ASSERT_EQ(server.RequestCount(), before + 2);
    const auto head = server.Request(before);
    const auto get = server.Request(before + 1);
    EXPECT_EQ(head.method, "HEAD");
    EXPECT_EQ(get.method, "GET");
    // The last 4096 bytes of the partial file are asked for again and checked.
    EXPECT_EQ(get.Header("Range"), "bytes=115904-299999");
    EXPECT_EQ(get.Header("If-Range"), "\"v1\"");
    // The last chunk always refreshes the panel: the figures end at the whole file.
    EXPECT_EQ(driver->figures(0).percentText, "100%");
    EXPECT_EQ(driver->figures(0).totalText, "300.00Kﾊﾞｲﾄ");
    // The panel's last line is the receive prefix followed by the file name.
    EXPECT_EQ(driver->figures(0).statusLine, "受信)big.bin");
}

// Each case has a 5000-byte partial file on disk, and in every case that file stays untouched.
TEST_F(WorkerTest, ResumeOutcomesFromTheHeadAnswer) {
    const std::string host = "127.0.0.1_" + std::to_string(server.port());
    std::filesystem::create_directories(StorePath(host));
    const std::string partial = test::PatternText(0, 5000);
    struct Case {
        const char* name;
        Resource resource;
        const char* status;
        std::vector<std::string> methods;
    };
    Resource noRanges = Resource::Generated(8000, "\"e\"");
    noRanges.honourRanges = false;
    const Case cases[] = {
        {"whole already", Resource::Generated(5000, "\"e\""), "終了*(既に存在)", {"HEAD"}},
        {"no etag", Resource::Generated(8000, ""), "ﾚｼﾞｭｰﾑ未ｻﾎﾟｰﾄ", {"HEAD"}},
        {"200 for range", noRanges, "ﾚｼﾞｭｰﾑ未ｻﾎﾟｰﾄ", {"HEAD", "GET"}},
        // A server that closes without answering the HEAD gives nothing to continue from.
        {"no head", Resource{}, "ｴﾗｰ()", {"HEAD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ClearAll();
        // Resource{} has length 0, which selects the raw empty reply: the server closes without
        // answering the HEAD.
        if (c.resource.length == 0) {
            server.Route("/part.bin", Reply::Raw(""));
        } else {
            server.Serve("/part.bin", c.resource);
        }
        WriteFile(StorePath(host + "/part.bin"), partial);
        const size_t before = server.RequestCount();
        const int row = AddRow(server.Url("/part.bin"));
        RunPass();
        EXPECT_EQ(Status(row), c.status);
        std::vector<std::string> methods;
        for (size_t i = before; i < server.RequestCount(); ++i) {
            methods.push_back(server.Request(i).method);
        }
        EXPECT_EQ(methods, c.methods);
        // The partial file is left as it was.
        EXPECT_EQ(ReadFile(StorePath(host + "/part.bin")), partial);
    }
}

// Steps the worker by hand. FinishUrl answers NextUrl for the redirect, but the cancel comes
// before AfterUrl, so the next URL is never requested.
TEST_F(WorkerTest, CancelWhileARedirectIsFinishedReportsItWithItsNote) {
    const std::string target = server.Url("/next.bin");
    server.Route("/moved.bin", Reply::Status(302, "", "Location: " + target + "\r\n"));
    const int row = AddRow(server.Url("/moved.bin"));
    LoneWorker lone(settings);
    ASSERT_NO_FATAL_FAILURE(MakeLoneWorker(lone));
    CRunState& run = lone.run;
    CTransferWorker& worker = *lone.worker;
    worker.StartUrl();
    worker.TransferUrl();
    const UrlOutcome outcome = worker.FinishUrl();
    EXPECT_EQ(outcome, UrlOutcome::NextUrl);
    worker.RequestCancel();
    // AfterUrl returns false once a cancel is pending, so the worker does not go on to the
    // Location.
    EXPECT_FALSE(worker.AfterUrl(outcome));
    EXPECT_TRUE(run.ApplyStarted(list, "10:00"));
    // The worker left without WorkerMain, so the count is zeroed by hand; with no live workers,
    // ApplyDone reports the end of the run.
    run.liveWorkers = 0;
    auto done = run.ApplyDone(list, {}, "10:01");
    EXPECT_TRUE(done.runEnded);
    // The row keeps the 302 status with the Location as a note, rather than a cancel status.
    EXPECT_EQ(Status(row), "ｴﾗｰ(302)*(ﾛｹｰｼｮﾝ URL:" + server.Url("/moved.bin") + ")");
    EXPECT_TRUE(run.runStopped);
    EXPECT_EQ(server.RequestCount(), 1u);
}

// a succeeds, b redirects to c, which answers 404, and d succeeds: four URL starts and three
// results.
TEST_F(WorkerTest, OneDonePerResultAndTheLastAfterTheWorkerLeft) {
    server.Route("/a", Reply::Status(200, "a"));
    server.Route("/b", Reply::Status(302, "", "Location: " + server.Url("/c") + "\r\n"));
    server.Route("/c", Reply::Status(404, ""));
    server.Route("/d", Reply::Status(200, "d"));
    for (const char* path : {"/a", "/b", "/d"}) {
        AddRow(server.Url(path));
    }
    RecordingPoster manager;
    RecordingPoster panel;
    LoneWorker lone(settings);
    ASSERT_NO_FATAL_FAILURE(MakeLoneWorker(lone, &manager, &panel));
    CRunState& run = lone.run;
    CTransferWorker& worker = *lone.worker;
    // Running on the test thread keeps every post in order, so the last post of each poster can be
    // checked.
    worker.WorkerMain();  // on the test thread: every post is recorded in order
    EXPECT_EQ(run.liveWorkers.load(), 0);
    // Three rows, one of them started twice for its redirect; three results, three DONEs.
    EXPECT_EQ(manager.Count(RunEvent::WorkerStarted), 4);
    ASSERT_EQ(manager.Count(RunEvent::WorkerDone), 3);
    EXPECT_EQ(manager.ids().back(), RunEvent::WorkerDone);
    EXPECT_EQ(panel.Count(RunEvent::PanelReset), 4);
    ASSERT_EQ(panel.Count(RunEvent::PanelClose), 1);
    EXPECT_EQ(panel.ids().back(), RunEvent::PanelClose);
    // Two status lines for each of the four URL starts gives eight.
    EXPECT_EQ(panel.Count(RunEvent::PanelStatus), 8);  // "接続)" and "受信)" per URL
    std::vector<std::string> lines;
    // TakeNext yields lines until the queue is empty, in the order they were queued.
    while (auto line = worker.statusLines().TakeNext()) {
        lines.push_back(*line);
    }
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "接続)a");
    EXPECT_EQ(lines[1], "受信)a");
    int ended = 0;
    // Replays the posts in order; only the third ApplyDone, with no worker left, ends the run.
    for (int i = 0; i < manager.Count(RunEvent::WorkerStarted); ++i) {
        run.ApplyStarted(list, "10:00");
    }
    for (int i = 0; i < manager.Count(RunEvent::WorkerDone); ++i) {
        ended += run.ApplyDone(list, {}, "10:01").runEnded ? 1 : 0;
    }
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Status(0), "終了");
    EXPECT_EQ(Status(1), "ｴﾗｰ(404)");
    EXPECT_EQ(Status(2), "終了");
    EXPECT_FALSE(run.runStopped.load());
}

// Rows are sorted by the first rule they match. i%7==3 gives 404 for 3, 10, 17, 24, 31, 38 and 45.
// i%11==5 gives a reset for 5, 16, 27 and 49 (38 already gave 404). i%13==6 gives a redirect for
// 6, 19 and 32 (45 already gave 404). That leaves 39 successes and 11 failures.
TEST_F(WorkerTest, PassOverManyRowsWithFailures) {
    constexpr int kRows = 50;
    for (int i = 0; i < kRows; ++i) {
        const std::string path = "/f" + std::to_string(i) + ".bin";
        if (i % 7 == 3) {
            server.Route(path, Reply::Status(404, ""));
        } else if (i % 11 == 5) {
            server.Route(path, Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n").Reset());
        } else if (i % 13 == 6) {
            server.Route(path,
                         Reply::Status(301, "", "Location: " + server.Url("/r" + path) + "\r\n"));
            // The redirect target sits under /r, so its file is stored in an "r" folder below the
            // host folder.
            server.Route("/r" + path, Reply::Status(200, "redirected " + std::to_string(i)));
        } else {
            server.Route(path, Reply::Status(200, test::PatternText(i, 1000 + i * 37)));
        }
        AddRow(server.Url(path));
    }
    settings.connectionCount = 3;
    RunPass();
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back(), "(50/50)ﾀﾞｳﾝﾛｰﾄﾞ中 - ｸﾚﾝ");
    const std::string host = "127.0.0.1_" + std::to_string(server.port());
    int successes = 0;
    for (int i = 0; i < kRows; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "f" + std::to_string(i) + ".bin";
        // Every row, failed or not, gets a time text containing the arrow separator.
        EXPECT_NE(list.Text(i, UrlColumn::Time).find(" ← "), std::string::npos);
        if (i % 7 == 3) {
            EXPECT_EQ(Status(i), "ｴﾗｰ(404)");
            EXPECT_EQ(list.GetState(i), UrlState::Failed);
            EXPECT_FALSE(std::filesystem::exists(StorePath(host + "/" + name)));
        } else if (i % 11 == 5) {
            EXPECT_EQ(Status(i), "強制切断");
            EXPECT_FALSE(std::filesystem::exists(StorePath(host + "/" + name)));
        } else if (i % 13 == 6) {
            EXPECT_EQ(Status(i), "終了");
            EXPECT_EQ(ReadFile(StorePath(host + "/r/" + name)), "redirected " + std::to_string(i));
            ++successes;
        } else {
            EXPECT_EQ(Status(i), "終了");
            EXPECT_EQ(list.GetState(i), UrlState::Done);
            EXPECT_EQ(SavedPath(i), StorePath(host + "/" + name));
            EXPECT_EQ(ReadFile(SavedPath(i)),
                      test::PatternText(i, 1000 + static_cast<size_t>(i) * 37));
            ++successes;
        }
    }
    EXPECT_EQ(driver->run().SuccessCount(), successes);
    EXPECT_EQ(driver->run().FailureCount(), kRows - successes);
    EXPECT_FALSE(driver->Stopped());
    EXPECT_EQ(driver->run().liveWorkers.load(), 0);
    ExpectContained();
}

// Six answers held after 5 of 1000 bytes keep three connections busy; a cancel then ends just
// those three rows.
TEST_F(WorkerTest, StoppingAllWorkersEndsEveryCurrentRowWithCancel) {
    for (int i = 0; i < 6; ++i) {
        server.Route("/slow" + std::to_string(i),
                     Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n12345").Hold());
        AddRow(server.Url("/slow" + std::to_string(i)));
    }
    settings.connectionCount = 3;
    CPassDriver::Options options = PassOptions();
    CPassDriver pass(list, settings, options);
    ASSERT_TRUE(pass.StartRun().started);
    // Waiting for three requests ensures that all three workers hold a row before the cancel.
    ASSERT_TRUE(server.WaitForRequests(3));
    EXPECT_EQ(pass.CollectWorkers().size(), 3u);
    pass.CancelAll();
    pass.RunToEnd();
    EXPECT_TRUE(pass.Stopped());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        if (i < 3) {
            EXPECT_EQ(Status(i), "ｷｬﾝｾﾙ");
            EXPECT_EQ(list.GetState(i), UrlState::Failed);
        } else {
            // Rows 3 to 5 were never handed out, so their status stays as it was.
            EXPECT_EQ(Status(i), "-");  // never handed out
        }
    }
    EXPECT_TRUE(pass.CollectWorkers().empty());
    EXPECT_EQ(server.RequestCount(), 3u);
}

// The ten-minute wait before a worker's start must end early on a cancel, or RunToEnd would block
// that long.
TEST_F(WorkerTest, CancelCutsTheStartPauseShort) {
    server.Route("/a", Reply::Status(200, "a"));
    server.Route("/b", Reply::Status(200, "b"));
    AddRow(server.Url("/a"));
    AddRow(server.Url("/b"));
    settings.connectionCount = 3;
    settings.waitSeconds = 600;  // the second worker would wait ten minutes
    CPassDriver::Options options = PassOptions();
    CPassDriver* running = nullptr;
    // Stop everything as soon as the first row has ended.
    options.onStatusBar = [&](const std::string&) {
        if (running && running->run().SuccessCount() + running->run().FailureCount() == 1) {
            running->CancelAll();
        }
    };
    CPassDriver pass(list, settings, options);
    // Set before StartRun, since the callback may fire as soon as the pass runs.
    running = &pass;
    ASSERT_TRUE(pass.StartRun().started);
    // Three connections are asked for, but two jobs start only two workers.
    EXPECT_EQ(pass.WorkerCount(), 2);  // no more connections than jobs
    pass.RunToEnd();
    EXPECT_EQ(Status(0), "終了");
    EXPECT_EQ(Status(1), "ｷｬﾝｾﾙ");
    EXPECT_EQ(server.RequestCount(), 1u);
}

// The held answer sends 4 of 9 bytes; after release, " body" completes the 9, and the URL ends
// without waiting for the server to close.
TEST_F(WorkerTest, StopAfterCurrentEndsTheWorkerAfterItsUrl) {
    // Held in the middle of the body: a complete body ends the URL without waiting for a close.
    server.Route(
        "/held",
        Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nheld").Hold().Send(" body"));
    server.Route("/next", Reply::Status(200, "next"));
    AddRow(server.Url("/held"));
    AddRow(server.Url("/next"));
    settings.connectionCount = 1;
    CPassDriver::Options options = PassOptions();
    CPassDriver pass(list, settings, options);
    ASSERT_TRUE(pass.StartRun().started);
    ASSERT_TRUE(server.WaitForRequests(1));
    // Set while the first URL is still in flight, so the worker leaves after it instead of taking
    // the second row.
    pass.worker(0).SetStopAfterCurrent(true);
    server.ReleaseHolds();
    pass.RunToEnd();
    EXPECT_EQ(Status(0), "終了");
    EXPECT_EQ(Status(1), "-");
    EXPECT_TRUE(pass.Stopped());  // the last worker stopped on request
    EXPECT_EQ(server.RequestCount(), 1u);
}

// A storage folder that does not exist makes StartRun refuse the pass before any row is touched.
TEST_F(WorkerTest, StorageFolderThatCannotBeWrittenRefusesThePass) {
    AddRow(server.Url("/a"));
    list.SetText(0, UrlColumn::Status, "ﾀｲﾑｱｳﾄ");
    settings.storageFolder = root + "/does-not-exist";
    CPassDriver::Options options;
    options.workingFolder = root;
    CPassDriver pass(list, settings, options);
    auto start = pass.StartRun();
    EXPECT_FALSE(start.started);
    EXPECT_EQ(start.message,
              "格納フォルダへのファイル書きこみに失敗しました。\r\n格納フォルダの設定を確認してくだ"
              "さい。");
    // The earlier status survives, since a refused start never resets rows.
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "ﾀｲﾑｱｳﾄ");
    // With nothing started, RunToEnd has no worker to wait for and returns at once.
    pass.RunToEnd();  // nothing to wait for
}

}  // namespace
}  // namespace kuren
