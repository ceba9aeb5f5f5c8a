/*
 * Tests CRunState, the state of one pass that is shared by worker threads and the window thread.
 * BuildJobList saves the list through an optional callback, takes the downloadable rows, resets
 * their texts and fixes the job order. Workers take jobs with TakeNextEntry, which passes over
 * paused hosts while other jobs remain, and report through NewResult and QueueFinished. The window
 * thread applies starts with ApplyStarted and results with ApplyDone, which updates rows, counts
 * and texts. ApplyDone reports the end once the last worker has left and every queued result is
 * applied. ClaimFile gives each file to one row per pass.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/run/run_state.h"
#include "platform/clock.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

class RunStateTest : public ::testing::Test {
  protected:
    // Sets the state and status, and a time of "old", so the tests can see BuildJobList clear the
    // time column.
    int Add(const std::string& url, UrlState state, const std::string& status,
            const std::string& referer = "") {
        int row = list.AddUrl(url, referer);
        EXPECT_GE(row, 0) << url;
        list.SetState(row, state);
        list.SetText(row, UrlColumn::Status, status);
        list.SetText(row, UrlColumn::Time, "old");
        return row;
    }

    CAppSettings settings;
    CExtractOptions options;
    CUrlList list{settings, options};
    CRunState run;
};

TEST_F(RunStateTest, BuildJobListTakesDownloadableRowsAndMarksThem) {
    struct Row {
        UrlState state;
        const char* status;
        bool taken;
        UrlState newState;
    };
    // Failed rows are taken again only for some statuses: the timeout text and a 500 come back as
    // Retry, while 404 and 403 stay failed. Disabled and Done rows are not taken.
    const Row rows[] = {
        {UrlState::New, "", true, UrlState::New},
        {UrlState::Retry, "ﾀｲﾑｱｳﾄ", true, UrlState::Retry},
        {UrlState::Failed, "ﾀｲﾑｱｳﾄ", true, UrlState::Retry},
        {UrlState::Failed, "ｴﾗｰ(404)", false, UrlState::Failed},
        {UrlState::Failed, "ｴﾗｰ(403)", false, UrlState::Failed},
        {UrlState::Failed, "ｴﾗｰ(500)", true, UrlState::Retry},
        {UrlState::Disabled, "", false, UrlState::Disabled},
        {UrlState::Done, "終了", false, UrlState::Done},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        // Odd rows get a Referer, so the job output can show it passed through.
        Add("http://h/f" + std::to_string(i), rows[i].state, rows[i].status,
            i % 2 ? "http://ref/" : "");
    }
    int autosaves = 0;
    // An empty string means the pass may start; the autosave callback runs once, before the rows
    // are looked at.
    EXPECT_EQ(run.BuildJobList(list, [&] { ++autosaves; }), "");
    EXPECT_EQ(autosaves, 1);
    // Four jobs, for rows 0, 1, 2 and 5.
    EXPECT_EQ(run.JobCount(), 4);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const int row = static_cast<int>(i);
        // The time column is cleared for every row, taken or not.
        EXPECT_EQ(list.Text(row, UrlColumn::Time), "");
        EXPECT_EQ(list.GetState(row), rows[i].newState);
        // Taken rows have their status reset to "-", and the others keep their own.
        EXPECT_EQ(list.Text(row, UrlColumn::Status), rows[i].taken ? "-" : rows[i].status);
    }
    // Jobs come out in list order with their Referers.
    std::vector<std::string> got;
    while (auto job = run.TakeNextEntry()) {
        got.push_back(std::to_string(job->row) + " " + job->url + " " + job->referer);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"0 http://h/f0 ", "1 http://h/f1 http://ref/",
                                             "2 http://h/f2 ", "5 http://h/f5 http://ref/"}));
    // NextJobIndex counts the jobs handed out so far.
    EXPECT_EQ(run.NextJobIndex(), 4);
    EXPECT_FALSE(run.TakeNextEntry());
}

TEST_F(RunStateTest, PausedHostsWaitWhileOtherHostsAreHandedOut) {
    // A.example:80 shares a host key with a.example, because the host is lowered and the default
    // port is written out. b.example:81 has a key of its own.
    for (const char* url : {"http://a.example/1", "http://A.example:80/2", "http://b.example/3",
                            "http://b.example:81/4"}) {
        Add(url, UrlState::New, "");
    }
    ASSERT_EQ(run.BuildJobList(list), "");
    // User info is dropped and the host lowered, with port 80 added for http, 443 for https, and
    // brackets kept around an IPv6 address.
    EXPECT_EQ(HostKeyOf("http://user@A.Example/x"), "a.example:80");
    EXPECT_EQ(HostKeyOf("https://[::1]/x"), "[::1]:443");
    EXPECT_EQ(run.TakeNextEntry()->url, "http://a.example/1");
    // The pause runs 60 s ahead on the steady clock, far beyond the length of the test.
    run.PauseHost("a.example:80", SteadyMilliseconds() + 60000);
    EXPECT_GT(run.HostPausedUntil("a.example:80"), 0);
    EXPECT_EQ(run.HostPausedUntil("b.example:80"), 0);
    // Other hosts go first; the paused host's URL comes when nothing else is left.
    EXPECT_EQ(run.TakeNextEntry()->url, "http://b.example/3");
    EXPECT_EQ(run.TakeNextEntry()->url, "http://b.example:81/4");
    EXPECT_EQ(run.TakeNextEntry()->url, "http://A.example:80/2");
    EXPECT_FALSE(run.TakeNextEntry());
    // Counts every job handed out, although the order differed from the list.
    EXPECT_EQ(run.NextJobIndex(), 4);
}

TEST_F(RunStateTest, NothingDownloadableRefusesThePass) {
    Add("http://h/a", UrlState::Done, "終了");
    Add("http://h/b", UrlState::Disabled, "");
    int autosaves = 0;
    EXPECT_EQ(run.BuildJobList(list, [&] { ++autosaves; }), "有効なURLがありません。");
    EXPECT_EQ(autosaves, 1);  // the list is saved before it is looked at
    EXPECT_EQ(run.BuildJobList(list), "有効なURLがありません。");  // autosaving turned off
    EXPECT_EQ(run.JobCount(), 0);
    // Even a refused pass clears the time column of the rows.
    EXPECT_EQ(list.Text(0, UrlColumn::Time), "");
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "終了");
    CUrlList empty(settings, options);
    EXPECT_EQ(run.BuildJobList(empty, [&] { ++autosaves; }), "有効なURLがありません。");
    EXPECT_EQ(autosaves, 1);  // an empty list is not saved
}

TEST_F(RunStateTest, StartedAndDoneUpdateRowsCountsAndTitle) {
    for (int i = 0; i < 10; ++i) {
        Add("http://h/f" + std::to_string(i), UrlState::New, "");
    }
    ASSERT_EQ(run.BuildJobList(list), "");
    // Set by hand, as a driver would set it once its workers are running.
    run.liveWorkers = 3;
    std::vector<JobTicket> jobs;
    for (int i = 0; i < 3; ++i) {
        jobs.push_back(*run.TakeNextEntry());
    }
    // The title counts the jobs taken, here 3, out of the 10 in the list.
    EXPECT_EQ(run.TitleText(), "(3/10)ﾀﾞｳﾝﾛｰﾄﾞ中 - ｸﾚﾝ");
    // The argument shows as the number of remaining loops.
    EXPECT_EQ(run.StatusBarText(2), "ﾀﾞｳﾝﾛｰﾄﾞ状況 [ 成功:0 失敗:0 ] 根性ﾙｰﾌﾟあと 2 回");

    auto first = run.NewResult(jobs[0].row);
    auto second = run.NewResult(jobs[1].row);
    // Each ApplyStarted call shows one pending start, in NewResult order, and returns false once
    // none is pending; two results mean the third call fails.
    EXPECT_TRUE(run.ApplyStarted(list, "10:00"));
    EXPECT_TRUE(run.ApplyStarted(list, "10:01"));
    EXPECT_FALSE(run.ApplyStarted(list, "10:02"));
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "実行中");
    EXPECT_EQ(list.Text(1, UrlColumn::Time), "10:01");

    first->status = TransferStatus{TransferOutcome::Done, ""};
    first->savedPath = "/dl/h/f0";
    // A partial result counts as a failure, with its text in the status.
    second->status = TransferStatus{TransferOutcome::Partial, "1.00/2.00"};
    second->savedPath = "/dl/h/f1";
    run.QueueFinished(std::move(first));
    run.QueueFinished(std::move(second));
    // Each ApplyDone call applies one queued result, so the second result waits for the next call.
    auto done = run.ApplyDone(list, {}, "10:05");
    EXPECT_FALSE(done.runEnded);
    // The time column reads end ← start.
    EXPECT_EQ(list.Text(0, UrlColumn::Time), "10:05 ← 10:00");
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "終了");
    EXPECT_EQ(list.GetState(0), UrlState::Done);
    EXPECT_EQ(list.Text(0, UrlColumn::File), "/dl/h/f0");
    run.ApplyDone(list, {}, "10:06");
    EXPECT_EQ(list.GetState(1), UrlState::Failed);
    EXPECT_EQ(list.Text(1, UrlColumn::File), "/dl/h/f1");
    EXPECT_EQ(run.SuccessCount(), 1);
    EXPECT_EQ(run.FailureCount(), 1);
    EXPECT_EQ(run.StatusBarText(0), "ﾀﾞｳﾝﾛｰﾄﾞ状況 [ 成功:1 失敗:1 ] 根性ﾙｰﾌﾟあと 0 回");
    // While set, statusOverride replaces the counts text entirely.
    run.statusOverride = "HTMLからURLを抽出しています";
    EXPECT_EQ(run.StatusBarText(0), "HTMLからURLを抽出しています");
}

TEST_F(RunStateTest, MovedFileLeavesTheFileColumnAlone) {
    // With moving on, each saved path goes to the mover. A successful move leaves the file column
    // as it was, and a failed move writes the saved path into it.
    settings.envFlags |= EnvMoveFiles;
    Add("http://h/a", UrlState::New, "");
    Add("http://h/b", UrlState::New, "");
    list.SetText(0, UrlColumn::File, "before");
    ASSERT_EQ(run.BuildJobList(list), "");
    std::vector<std::string> asked;
    FileMover mover = [&](const std::string& path) {
        asked.push_back(path);
        return path == "/dl/a";  // the second move fails
    };
    for (const char* path : {"/dl/a", "/dl/b"}) {
        // asked.size() is 0 and then 1, so the two results belong to rows 0 and 1.
        auto result = run.NewResult(static_cast<int>(asked.size()));
        result->status = TransferStatus{TransferOutcome::Done, ""};
        result->savedPath = path;
        run.QueueFinished(std::move(result));
        run.ApplyDone(list, mover, "10:00");
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"/dl/a", "/dl/b"}));
    EXPECT_EQ(list.Text(0, UrlColumn::File), "before");
    EXPECT_EQ(list.Text(1, UrlColumn::File), "/dl/b");
}

TEST_F(RunStateTest, RunEndsOnceWhenTheLastWorkerHasLeft) {
    Add("http://h/a", UrlState::New, "");
    Add("http://h/b", UrlState::New, "");
    ASSERT_EQ(run.BuildJobList(list), "");
    run.liveWorkers = 2;
    // Both workers end before the window thread sees either result; the second stopped.
    for (int row = 0; row < 2; ++row) {
        auto result = run.NewResult(row);
        result->status =
            TransferStatus{row == 0 ? TransferOutcome::Done : TransferOutcome::Cancelled, ""};
        result->stopped = row == 1;
        run.QueueFinished(std::move(result));
        run.liveWorkers--;
    }
    // Both results are queued and no worker is left. The first call cannot end the run while a
    // result is still queued, the second ends it, and the third reports no second end.
    auto one = run.ApplyDone(list, {}, "10:00");
    auto two = run.ApplyDone(list, {}, "10:00");
    auto extra = run.ApplyDone(list, {}, "10:00");
    EXPECT_FALSE(one.runEnded);
    EXPECT_TRUE(two.runEnded);
    EXPECT_FALSE(extra.runEnded);
    // runStopped comes from the second result's stopped flag.
    EXPECT_TRUE(run.runStopped);
}

// The last worker queues its result and leaves while the window thread is still applying the
// one before (here inside the mover): the pass ends only with that last result applied.
TEST_F(RunStateTest, LastResultQueuedWhileTheOneBeforeIsAppliedIsNotLeftBehind) {
    settings.envFlags |= EnvMoveFiles;
    Add("http://h/a", UrlState::New, "");
    Add("http://h/b", UrlState::New, "");
    ASSERT_EQ(run.BuildJobList(list), "");
    run.liveWorkers = 1;
    auto first = run.NewResult(0);
    first->status = TransferStatus{TransferOutcome::Done, ""};
    first->savedPath = "/dl/a";
    run.QueueFinished(std::move(first));
    // Runs inside the first ApplyDone: it queues the last result and drops liveWorkers to 0 before
    // that call returns.
    FileMover lastWorkerEnds = [&](const std::string&) {
        auto last = run.NewResult(1);
        last->status = TransferStatus{TransferOutcome::Done, ""};
        run.QueueFinished(std::move(last));
        run.liveWorkers--;
        // A failed move changes only the file column; the row still counts as a success.
        return false;
    };
    // This call must not end the run, because the result queued inside the mover has not been
    // applied yet.
    EXPECT_FALSE(run.ApplyDone(list, lastWorkerEnds, "10:00").runEnded);
    EXPECT_TRUE(run.ApplyDone(list, {}, "10:00").runEnded);
    EXPECT_EQ(list.Text(1, UrlColumn::Status), "終了");
    EXPECT_EQ(run.SuccessCount(), 2);
}

// A worker held up between queuing its start and posting it: its row's result comes first.
// The start is shown with the result, and the late event changes no row.
TEST_F(RunStateTest, StartPostedAfterItsResultLeavesTheResult) {
    Add("http://h/a", UrlState::New, "");
    Add("http://h/b", UrlState::New, "");
    ASSERT_EQ(run.BuildJobList(list), "");
    run.liveWorkers = 2;
    auto slow = run.NewResult(0);  // its start event is late
    auto fast = run.NewResult(1);
    // ApplyStarted shows the oldest pending start, row 0, whichever worker's event caused the
    // call.
    EXPECT_TRUE(run.ApplyStarted(list, "10:00"));  // the fast worker's event shows row 0
    fast->status = TransferStatus{TransferOutcome::Done, ""};
    run.QueueFinished(std::move(fast));
    EXPECT_FALSE(run.ApplyDone(list, {}, "10:01").runEnded);
    // Row 1's pending start was used up by its result, and row 0's was already shown, so this late
    // event has nothing left to show.
    EXPECT_FALSE(run.ApplyStarted(list, "10:02"));  // the slow worker's event
    EXPECT_EQ(list.Text(1, UrlColumn::Status), "終了");
    // Row 1's start was never shown on its own, so both ends of its time carry the ApplyDone time.
    EXPECT_EQ(list.Text(1, UrlColumn::Time), "10:01 ← 10:01");
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "実行中");
    EXPECT_EQ(list.Text(0, UrlColumn::Time), "10:00");
}

TEST_F(RunStateTest, HtmlFetchResultsLeaveRowsAndCountsAlone) {
    // Row -1 marks a job that belongs to no list row.
    run.SetSingleJob({-1, "http://h/page.html", "http://h/page.html"});
    auto job = run.TakeNextEntry();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->referer, "http://h/page.html");
    EXPECT_FALSE(run.TakeNextEntry());
    auto result = run.NewResult(-1);
    // A start for row -1 changes no row, so ApplyStarted reports nothing shown.
    EXPECT_FALSE(run.ApplyStarted(list, "10:00"));
    // Only the presence of a context matters here; it is never looked into.
    static char token;
    // The aliasing constructor gives a non-null pointer that owns an int, without ever
    // constructing an HtmlFetchContext.
    result->htmlContext = std::shared_ptr<HtmlFetchContext>(
        std::make_shared<int>(0), reinterpret_cast<HtmlFetchContext*>(&token));
    run.QueueFinished(std::move(result));
    auto done = run.ApplyDone(list, {}, "10:00");
    ASSERT_TRUE(done.htmlResult);
    // An HTML fetch result changes neither count.
    EXPECT_EQ(run.SuccessCount() + run.FailureCount(), 0);
}

// Workers claim files from their threads: each file goes to exactly one row for the pass.
TEST_F(RunStateTest, EveryFileIsClaimedByOneRow) {
    constexpr int kRows = 5;
    constexpr int kFiles = 500;
    std::vector<std::vector<std::string>> won(kRows);
    std::vector<std::thread> workers;
    for (int row = 0; row < kRows; ++row) {
        workers.emplace_back([this, row, &won] {
            for (int i = 0; i < kFiles; ++i) {
                const std::string key = "1:2/f" + std::to_string(i);
                // The first row to claim a key wins it, and the same row claiming again is
                // accepted.
                if (run.ClaimFile(key, row)) {
                    won[static_cast<size_t>(row)].push_back(key);
                    EXPECT_TRUE(run.ClaimFile(key, row));  // its own again
                }
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    std::set<std::string> all;
    size_t total = 0;
    for (const auto& keys : won) {
        all.insert(keys.begin(), keys.end());
        total += keys.size();
    }
    // A total equal to the number of distinct keys means no key was won twice and none was lost.
    EXPECT_EQ(total, static_cast<size_t>(kFiles));
    EXPECT_EQ(all.size(), static_cast<size_t>(kFiles));

    // A new pass starts with every file free.
    Add("http://h/a", UrlState::New, "");
    // Building a new job list frees every claim, so row 7 can win a key that was claimed in the
    // threads above.
    ASSERT_EQ(run.BuildJobList(list), "");
    EXPECT_TRUE(run.ClaimFile("1:2/f0", 7));
    // Another row claiming the same key in this pass is refused.
    EXPECT_FALSE(run.ClaimFile("1:2/f0", 8));
}

}  // namespace
}  // namespace kuren
