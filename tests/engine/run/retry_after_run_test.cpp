/*
 * Runs whole passes against loopback test servers whose replies carry Retry-After. The tests check
 * which waits are honoured, how a row ends when a wait is not granted, that cancelling ends a
 * wait, and that a host pause also holds back a second worker. The fixture keeps its own pass
 * driver, so a test can act while the pass is running and can read each worker's status lines
 * afterwards. Panel events go to one recording poster per worker index. Each test queues replies
 * on a server, adds rows, runs the pass, then checks the row status, the saved file, the server's
 * request count and the panel lines.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/http/retry_after.h"
#include "engine/run/pass_driver.h"
#include "engine/run/run_fixture.h"
#include "platform/clock.h"
#include "support/test_server.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

using test::Reply;
using test::TestServer;
using testing::RecordingPoster;

// Runs whose servers ask to wait. The panel lines stay with the workers to be read afterwards.
class RetryAfterRunTest : public testing::RunTest {
  protected:
    void StartPass() {
        CPassDriver::Options driverOptions = PassOptions();
        // Each worker's panel events land in the recorder at its own index, so a worker index must
        // stay below kMaxConnections, the array's size.
        driverOptions.panelPoster = [this](int worker) {
            return &panels[static_cast<size_t>(worker)];
        };
        // The driver lives in the fixture rather than on the stack. This lets a test cancel or
        // poll host pauses mid-pass, and read the workers' status lines after RunToEnd has
        // returned.
        driver = std::make_unique<CPassDriver>(list, settings, driverOptions);
        auto start = driver->StartRun();
        ASSERT_TRUE(start.started) << start.message;
    }
    // Hides the base fixture's RunPass, so every test here runs through this driver and its
    // per-worker panels.
    void RunPass() {
        StartPass();
        driver->RunToEnd();
    }
    std::vector<std::string> PanelLines(int worker) {
        std::vector<std::string> lines;
        // Loops until TakeNext yields nothing, collecting the lines in the order they come.
        while (auto line = driver->worker(worker).statusLines().TakeNext()) {
            lines.push_back(*line);
        }
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Formats seconds since the epoch as an HTTP date in UTC; gmtime_r keeps the result
    // independent of the local time zone.
    static std::string HttpDate(int64_t seconds) {
        std::time_t at = static_cast<std::time_t>(seconds);
        std::tm parts{};
        gmtime_r(&at, &parts);
        char text[64];
        std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
        return text;
    }

    RecordingPoster panels[kMaxConnections];
    std::unique_ptr<CPassDriver> driver;
};

// Each case sends one busy reply and then a 200. Exactly two requests and the saved body "now"
// show that the wait was kept and the URL was fetched a second time. Only the seconds form has a
// remaining time known in advance, so only that case checks the countdown line. A date in the past
// still counts as a request to retry.
TEST_F(RetryAfterRunTest, AWaitThatIsAskedForIsWaitedAndTheUrlTriedOnceMore) {
    // Read once before the cases, so the date one second ahead is measured from here rather than
    // from when its case runs.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    struct Case {
        const char* name;
        int code;
        std::string header;
        bool countsDown;
    } cases[] = {
        {"seconds", 503, "Retry-After: 1\r\n", true},
        {"a date a second away", 429, "Retry-After: " + HttpDate(now + 1) + "\r\n", false},
        {"a date in the past", 429, "Retry-After: " + HttpDate(now - 3600) + "\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer waiting;
        waiting.Enqueue(Reply::Status(c.code, "busy", c.header));
        waiting.Enqueue(Reply::Status(200, "now"));
        const int row = AddRow(waiting.Url(std::string("/") + c.name + ".bin"));
        // Each case's row has its own path, and earlier cases' rows have already ended done, so
        // each pass fetches the new row.
        RunPass();
        EXPECT_EQ(Status(row), "終了");
        EXPECT_EQ(ReadFile(SavedPath(row)), "now");
        EXPECT_EQ(waiting.RequestCount(), 2u);
        if (c.countsDown) {
            EXPECT_TRUE(Has(PanelLines(0), "待機中 (あと 1 秒)"));
        }
    }
}

// A refused wait leaves the row failed with the HTTP code in its status. Refused waits here are: a
// wait above kMaxRetryAfterSeconds, a busy code without the header, a 500 that carries the header,
// and a second request to wait after one wait was already granted. The last case costs exactly two
// requests.
TEST_F(RetryAfterRunTest, WaitsThatAreNotGrantedEndTheRowAsBefore) {
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        const char* status;
        size_t requests;
    } cases[] = {
        {"over the cap",
         {Reply::Status(503, "",
                        "Retry-After: " + std::to_string(kMaxRetryAfterSeconds + 1) + "\r\n")},
         "ｴﾗｰ(503)",
         1},
        {"no Retry-After", {Reply::Status(429)}, "ｴﾗｰ(429)", 1},
        {"not a busy status", {Reply::Status(500, "", "Retry-After: 1\r\n")}, "ｴﾗｰ(500)", 1},
        {"asked twice",
         {Reply::Status(429, "", "Retry-After: 0\r\n"),
          Reply::Status(429, "", "Retry-After: 0\r\n")},
         "ｴﾗｰ(429)",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer refusing;
        for (const Reply& reply : c.replies) {
            refusing.Enqueue(reply);
        }
        const int row = AddRow(refusing.Url(std::string("/") + c.name));
        RunPass();
        EXPECT_EQ(Status(row), c.status);
        EXPECT_EQ(list.GetState(row), UrlState::Failed);
        EXPECT_EQ(refusing.RequestCount(), c.requests);
    }
}

// A 100-second wait is ended by CancelAll. The row shows the cancelled status, and the panel still
// holds the countdown line that was under way.
TEST_F(RetryAfterRunTest, CancelEndsTheWait) {
    server.Enqueue(Reply::Status(503, "", "Retry-After: 100\r\n"));
    const int row = AddRow(server.Url("/long.bin"));
    StartPass();
    ASSERT_TRUE(server.WaitForRequests(1));
    // Once the worker counts down, the wait has begun.
    for (int i = 0; i < 1000 && panels[0].Count(RunEvent::PanelStatus) < 3; ++i) {
        // Polls at most 1000 times at 10 ms, about ten seconds, before cancelling anyway.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Cancelled mid-wait; RunToEnd then waits only for the workers to leave.
    driver->CancelAll();
    driver->RunToEnd();
    EXPECT_EQ(Status(row), "ｷｬﾝｾﾙ");
    EXPECT_TRUE(Has(PanelLines(0), "待機中 (あと 100 秒)"));
}

TEST_F(RetryAfterRunTest, TheHostPauseHoldsForTheOtherWorkers) {
    // Worker 0 gets a 503 asking for 1 s; worker 1, busy meanwhile, then finds only that
    // host's URL left and waits for the pause too.
    TestServer other;
    // The queued 503 answers the first request to this server, which is for /a1.bin, the first
    // row. The retry of a1 and the request for a2 are then answered by the routes.
    server.Enqueue(Reply::Status(503, "", "Retry-After: 1\r\n"));
    server.Route("/a2.bin", Reply::Status(200, "a2"));
    server.Route("/a1.bin", Reply::Status(200, "a1"));
    // b1's reply is held until ReleaseHolds, which keeps worker 1 busy on the other host while
    // worker 0 meets the 503.
    other.Route("/b1.bin", Reply().Hold().Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nb1"));
    // Two workers take rows in list order: worker 0 gets a1 and worker 1 gets b1, leaving a2 on
    // the server that is about to pause.
    settings.connectionCount = 2;
    const int a1 = AddRow(server.Url("/a1.bin"));
    const int b1 = AddRow(other.Url("/b1.bin"));
    const int a2 = AddRow(server.Url("/a2.bin"));
    StartPass();
    const std::string host = HostKeyOf(server.Url("/"));
    // Waits until the 503 has set a pause on the server's host key; a value of 0 means no pause.
    for (int i = 0; i < 1000 && driver->run().HostPausedUntil(host) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(driver->run().HostPausedUntil(host), 0);
    // b1 is released only after the pause is set. Worker 1 then finds only a2 left, on the paused
    // host, and has to wait out the same pause.
    other.ReleaseHolds();
    driver->RunToEnd();
    EXPECT_EQ(Status(a1), "終了");
    EXPECT_EQ(Status(b1), "終了");
    EXPECT_EQ(Status(a2), "終了");
    // Both workers counted the pause down.
    EXPECT_TRUE(Has(PanelLines(0), "待機中 (あと 1 秒)"));
    EXPECT_TRUE(Has(PanelLines(1), "待機中 (あと 1 秒)"));
}

}  // namespace
}  // namespace kuren
