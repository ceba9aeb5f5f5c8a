/*
 * Drives CDownloadManager through whole download passes against the test HTTP server, using the
 * list, settings, folders and server that the RunTest base supplies. Make builds a manager whose
 * main window is a RunEventRecorder and records every title and status bar text it emits. StartRun
 * launches a pass, and WaitForEnd waits for the end command posted to the recorder. Held replies
 * keep connections open so a test can inspect, cancel or destroy mid-run, and ReleaseHolds then
 * lets the pass finish. Checks cover panel layout, list status text, the window corner stored
 * under DLMANAGER, file moves and HTML link extraction.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/run/run_driver.h"
#include "engine/run/run_events.h"
#include "engine/run/run_fixture.h"
#include "engine/window/download_manager.h"
#include "engine/window/download_panel.h"
#include "qt_wait.h"
#include "run_event_recorder.h"
#include "settings/ini_section.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

using test::Reply;
using test::WaitFor;

// A 200 answer whose head waits until the test releases the server's holds.
Reply HeldReply(const std::string& body) {
    // Hold comes first, so nothing, not even the status line, is sent before ReleaseHolds.
    // Content-Length is the body size, for example 4 for "held".
    return Reply()
        .Hold()
        .Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n")
        .Send(body);
}

class DownloadManagerTest : public testing::RunTest {
  protected:
    // Options arrive by value so a test can fill in fields such as move, while the folders and
    // message sink always come from the fixture and override what the caller set.
    std::unique_ptr<CDownloadManager> Make(CDownloadManager::Options options = {}) {
        options.workingFolder = root;
        options.tempFolder = temp;
        options.messages = &messages;
        auto manager = std::make_unique<CDownloadManager>(list, settings, Ini(), &mainWindow,
                                                          std::move(options));
        // Texts are kept in emission order, so tests read the latest through back().
        QObject::connect(manager.get(), &CDownloadManager::titleChanged,
                         [this](const QString& text) { titles.push_back(text.toStdString()); });
        QObject::connect(manager.get(), &CDownloadManager::statusBarChanged,
                         [this](const QString& text) { statusBar.push_back(text.toStdString()); });
        return manager;
    }

    std::string Ini() const { return root + "/KUREN.INI"; }
    // -7 is the fallback for a missing key, which lets a test tell a key never written from a
    // written 0.
    int Key(const char* name) const { return CIniSection(Ini(), "DLMANAGER").GetInt(name, -7); }

    void AddRows(int count, const std::string& prefix = "/f") {
        for (int i = 0; i < count; ++i) {
            // Row i gets the path prefix plus i, such as /f0 and /f1, matching routes set up with
            // the same prefix.
            list.AddUrl(server.Url(prefix + std::to_string(i)));
        }
    }

    // A pass of `count` rows, one connection each, every one waiting for its answer.
    std::unique_ptr<CDownloadManager> StartHeld(int count) {
        // With one connection per row, every request goes out at once, so WaitForConnections sees
        // all of them before any held answer is released.
        settings.connectionCount = count;
        AddRows(count);
        for (int i = 0; i < count; ++i) {
            server.Route("/f" + std::to_string(i), HeldReply("held"));
        }
        auto manager = Make();
        EXPECT_TRUE(manager->StartRun().started);
        EXPECT_TRUE(server.WaitForConnections(static_cast<size_t>(count)));
        return manager;
    }

    // Counts accumulate across passes, so tests that run a second pass clear mainWindow.ids first.
    bool WaitForEnd(RunEvent id = RunEvent::RunEnded) {
        return WaitFor([&] { return mainWindow.Count(id) > 0; });
    }

    test::RunEventRecorder mainWindow;
    std::vector<RunMessage> messages;
    std::vector<std::string> titles;
    std::vector<std::string> statusBar;
};

TEST_F(DownloadManagerTest, OnePanelPerConnectionStackedAndAWholePass) {
    struct Case {
        int connections;
        int jobs;
        int panels;
    };
    int round = 0;
    // Panels are expected to number the smaller of connections and jobs: 3 and 2 give 2, 3 and 5
    // give 3, 1 and 3 give 1.
    for (const Case c : {Case{3, 2, 2}, Case{3, 5, 3}, Case{1, 3, 1}}) {
        // A fresh prefix each round keeps this round's rows and routes apart from routes already
        // set on the server.
        const std::string prefix = "/r" + std::to_string(++round) + "f";
        SCOPED_TRACE(std::to_string(c.connections) + " connections, " + std::to_string(c.jobs) +
                     " jobs");
        list.ClearAll();
        mainWindow.ids.clear();
        titles.clear();
        statusBar.clear();
        settings.connectionCount = c.connections;
        AddRows(c.jobs, prefix);
        for (int i = 0; i < c.jobs; ++i) {
            server.Route(prefix + std::to_string(i), Reply::Status(200, std::string(10000, 'k')));
        }
        auto manager = Make();
        ASSERT_TRUE(manager->StartRun().started);

        // The panels exist as soon as StartRun returns, before any transfer ends.
        ASSERT_EQ(manager->PanelCount(), c.panels);
        EXPECT_TRUE(manager->isVisible());
        EXPECT_TRUE(manager->isWindow());
        // Starting from -1, each panel's top must be one below the previous bottom, so the panels
        // stack without gaps, and the window is exactly as large as the stack.
        int bottom = -1;
        for (int i = 0; i < c.panels; ++i) {
            const QRect place = manager->Panel(i)->geometry();
            EXPECT_EQ(place.left(), 0);
            EXPECT_EQ(place.top(), bottom + 1);
            bottom = place.bottom();
        }
        EXPECT_EQ(manager->width(), manager->Panel(0)->geometry().right() + 1);
        EXPECT_EQ(manager->height(), bottom + 1);

        ASSERT_TRUE(WaitForEnd());
        for (int row = 0; row < c.jobs; ++row) {
            EXPECT_EQ(list.Text(row, UrlColumn::Status), "終了");
            EXPECT_EQ(list.GetState(row), UrlState::Done);
            EXPECT_EQ(ReadFile(list.Text(row, UrlColumn::File)), std::string(10000, 'k'));
        }
        EXPECT_FALSE(manager->RunStopped());
        // The title shows done over total, for example (5/5) in the second round.
        EXPECT_EQ(titles.back(), "(" + std::to_string(c.jobs) + "/" + std::to_string(c.jobs) +
                                     ")ﾀﾞｳﾝﾛｰﾄﾞ中 - ｸﾚﾝ");
        EXPECT_EQ(statusBar.back(),
                  "ﾀﾞｳﾝﾛｰﾄﾞ状況 [ 成功:" + std::to_string(c.jobs) + " 失敗:0 ] 根性ﾙｰﾌﾟあと 1 回");
        // The last figures stay in the panel after its worker has ended.
        CDownloadPanel* panel = manager->Panel(0);
        // The hidden panel keeps its last figures: 100%, the bar at 10000 and the total formatted
        // as 10.00K.
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->percentLabel()->text(), "100%");
        EXPECT_EQ(panel->bar()->value(), 10000);
        EXPECT_TRUE(panel->bytesLabel()->text().endsWith(QStringLiteral(" / 10.00Kﾊﾞｲﾄ")));
        EXPECT_TRUE(panel->statusLabel()->text().startsWith(QStringLiteral("受信)")));
    }
    // ids is cleared at the top of each round, so only the last round's single end command
    // remains.
    EXPECT_EQ(mainWindow.ids, std::vector<RunEvent>{RunEvent::RunEnded});
}

// With two connections, the 404 on row 1 does not stop row 2. The failed row shows its status code
// and is counted as one failure, and its Time column contains the arrow.
TEST_F(DownloadManagerTest, FailedRowsAreCountedAndTheirFilesKept) {
    settings.connectionCount = 2;
    AddRows(3);
    server.Route("/f0", Reply::Status(200, "zero"));
    server.Route("/f1", Reply::Status(404, "gone"));
    server.Route("/f2", Reply::Status(200, "two"));
    auto manager = Make();
    ASSERT_TRUE(manager->StartRun().started);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(list.Text(1, UrlColumn::Status), "ｴﾗｰ(404)");
    EXPECT_EQ(list.GetState(1), UrlState::Failed);
    EXPECT_EQ(list.GetState(2), UrlState::Done);
    EXPECT_EQ(statusBar.back(), "ﾀﾞｳﾝﾛｰﾄﾞ状況 [ 成功:2 失敗:1 ] 根性ﾙｰﾌﾟあと 1 回");
    EXPECT_NE(list.Text(1, UrlColumn::Time).find(" ← "), std::string::npos);
}

TEST_F(DownloadManagerTest, ClosingOnlyHidesAndTheWindowKeysAreKept) {
    settings.connectionCount = 1;
    AddRows(1);
    server.Route("/f0", HeldReply("body"));
    auto manager = Make();
    ASSERT_TRUE(manager->StartRun().started);
    ASSERT_TRUE(manager->isVisible());
    EXPECT_TRUE(settings.managerShown);
    manager->move(40, 30);
    // Closing only hides the window and clears managerShown; the pass goes on, and its end is
    // waited for below.
    manager->close();
    EXPECT_FALSE(manager->isVisible());
    EXPECT_FALSE(settings.managerShown);

    server.ReleaseHolds();
    ASSERT_TRUE(WaitForEnd());  // the run went on
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "終了");
    // After the end the ini holds SHOW=0 and the position the window was moved to.
    EXPECT_EQ(Key("SHOW"), 0);
    EXPECT_EQ(Key("LEFT"), manager->pos().x());
    EXPECT_EQ(Key("TOP"), manager->pos().y());
    const QPoint kept = manager->pos();
    manager.reset();

    // The next pass stays hidden where the last one was, until it is shown again.
    list.SetState(0, UrlState::New);
    mainWindow.ids.clear();
    auto next = Make();
    ASSERT_TRUE(next->StartRun().started);
    EXPECT_FALSE(next->isVisible());
    EXPECT_EQ(next->pos(), kept);
    next->ShowManager();
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(settings.managerShown);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Key("SHOW"), 1);
}

// Every pass reads the corner the last one wrote: nothing may shift it, whatever the number of
// connections.
TEST_F(DownloadManagerTest, PassesLeaveTheWindowWhereItWas) {
    // The corner is written before any manager exists, so the first pass already starts at 60,70
    // and each later pass must read the same values back.
    CIniSection keys(Ini(), "DLMANAGER");
    keys.WriteInt("LEFT", 60);
    keys.WriteInt("TOP", 70);
    settings.connectionCount = 3;
    AddRows(3);
    for (int row = 0; row < 3; ++row) {
        server.Route("/f" + std::to_string(row), Reply::Status(200, "body"));
    }
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        mainWindow.ids.clear();
        for (int row = 0; row < 3; ++row) {
            list.SetState(row, UrlState::New);
        }
        auto manager = Make();
        ASSERT_TRUE(manager->StartRun().started);
        EXPECT_TRUE(manager->isVisible());
        EXPECT_EQ(manager->pos(), QPoint(60, 70));
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(Key("LEFT"), 60);
        EXPECT_EQ(Key("TOP"), 70);
    }
}

// A corner off every screen (a damaged file, or a screen that is gone) puts the window back on
// the screen, and so does the show command for a window that was moved off it.
TEST_F(DownloadManagerTest, AWindowOffTheScreenComesBackOnIt) {
    // The frame geometry, title bar included, must lie inside the primary screen's available area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto onScreen = [&screen](const CDownloadManager& window) {
        return screen.contains(window.frameGeometry());
    };
    CIniSection keys(Ini(), "DLMANAGER");
    keys.WriteInt("LEFT", 40);
    keys.WriteInt("TOP", -500);  // title bar above the screen
    settings.connectionCount = 1;
    AddRows(1);
    server.Route("/f0", HeldReply("body"));
    auto manager = Make();
    ASSERT_TRUE(manager->StartRun().started);
    EXPECT_TRUE(onScreen(*manager));

    // -5000 puts the window far off the left edge while its top stays valid, so ShowManager has to
    // bring it back.
    manager->move(-5000, screen.top() + 10);
    manager->close();
    ASSERT_FALSE(manager->isVisible());
    manager->ShowManager();
    EXPECT_TRUE(manager->isVisible());
    EXPECT_TRUE(onScreen(*manager));
    server.ReleaseHolds();
    ASSERT_TRUE(WaitForEnd());
    // The top stored at the end is checked against the screen, so the corrected corner is written
    // and not -500.
    EXPECT_GE(Key("TOP"), screen.top());
}

// A new URL starts with an empty panel, not with the figures of the file before it.
TEST_F(DownloadManagerTest, APanelStartsEachUrlWithEmptyFigures) {
    // A single connection sends both rows through the same panel.
    settings.connectionCount = 1;
    AddRows(2);
    server.Route("/f0", Reply::Status(200, std::string(10000, 'k')));
    server.Route("/f1", HeldReply("later"));
    auto manager = Make();
    ASSERT_TRUE(manager->StartRun().started);
    CDownloadPanel* panel = manager->Panel(0);
    // A status label ending in f1 shows the panel has moved on to the second URL, whose reply is
    // held, so it has no figures yet.
    ASSERT_TRUE(
        WaitFor([&] { return panel->statusLabel()->text().endsWith(QStringLiteral("f1")); }));
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "終了");
    EXPECT_EQ(panel->bytesLabel()->text(), "");
    EXPECT_EQ(panel->percentLabel()->text(), "");
    EXPECT_EQ(panel->timeLabel()->text(), "");
    EXPECT_EQ(panel->bar()->value(), 0);
    // Labels and bar value are expected empty, while the bar's maximum still reads 10000.
    EXPECT_EQ(panel->bar()->maximum(), 10000);
    server.ReleaseHolds();
    ASSERT_TRUE(WaitForEnd());
}

// Bytes that arrived before a stall show, with and without a known total; the throttle of the
// workers' refreshes would keep them back until more came.
TEST_F(DownloadManagerTest, StalledTransfersShowWhatHasArrived) {
    settings.timeoutSeconds = 60;  // the stall lasts as long as the test looks
    settings.connectionCount = 2;
    AddRows(2);
    // Row 0 stops after 3000 of 10000 declared bytes, which is 30%. Row 1 has no Content-Length,
    // so after 1234 bytes its total is unknown.
    server.Route("/f0", Reply()
                            .Send("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n")
                            .Send(std::string(3000, 'a'))
                            .Hold()
                            .Send(std::string(7000, 'b')));
    server.Route(
        "/f1",
        Reply().Send("HTTP/1.1 200 OK\r\n\r\n").Send(std::string(1234, 'c')).Hold().Send("d"));
    auto manager = Make();
    ASSERT_TRUE(manager->StartRun().started);
    CDownloadPanel* known = manager->Panel(0);
    CDownloadPanel* unknown = manager->Panel(1);
    // The figures reach the panels through queued updates, so the test polls instead of checking
    // at once.
    EXPECT_TRUE(WaitFor([&] { return known->percentLabel()->text() == "30%"; }));
    EXPECT_EQ(known->bar()->value(), 3000);
    EXPECT_TRUE(known->bytesLabel()->text().endsWith(QStringLiteral(" / 10.00Kﾊﾞｲﾄ")));
    EXPECT_TRUE(WaitFor([&] { return unknown->bytesLabel()->text() == "1234 / 不明"; }));
    EXPECT_EQ(unknown->bar()->maximum(), 0) << "a busy bar, not a full one";
    server.ReleaseHolds();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(list.Text(1, UrlColumn::Status), "終了");
}

// Cancel hides only the clicked panel and ends row 0. Row 1 is still running and finishes normally
// once its held reply is released.
TEST_F(DownloadManagerTest, CancelOfOnePanelEndsOnlyItsConnection) {
    auto manager = StartHeld(2);
    manager->Panel(0)->cancelButton()->click();
    EXPECT_FALSE(manager->Panel(0)->isVisible());
    ASSERT_TRUE(WaitFor([&] { return list.Text(0, UrlColumn::Status) == "ｷｬﾝｾﾙ"; }));
    EXPECT_EQ(list.Text(1, UrlColumn::Status), "実行中");
    server.ReleaseHolds();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(list.Text(1, UrlColumn::Status), "終了");
    EXPECT_FALSE(manager->RunStopped());  // the connection that ended last was not stopped
}

// CollectWorkers hands the running workers to a stop list and marks the run stopped. The driver
// may end while the list is out, but the end command waits for Release.
TEST_F(DownloadManagerTest, TheEndWaitsWhileAStopListIsOut) {
    auto manager = StartHeld(3);
    CWorkerStopList stop = manager->CollectWorkers();
    EXPECT_EQ(stop.Count(), 3);
    EXPECT_TRUE(manager->RunStopped());
    // CancelAndWait blocks until the workers end, so it runs on another thread while this one
    // keeps handling events inside WaitFor.
    std::thread waiting([&stop] { stop.CancelAndWait(); });
    ASSERT_TRUE(WaitFor([&] { return manager->Driver()->Ended(); }));
    waiting.join();
    // Pending events are handled first, so an end command that was already queued would be counted
    // here.
    test::HandlePendingEvents();
    EXPECT_EQ(mainWindow.Count(RunEvent::RunEnded), 0);

    stop.Release();
    ASSERT_TRUE(WaitForEnd());
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list.Text(row, UrlColumn::Status), "ｷｬﾝｾﾙ");
    }
    // Nothing is left to stop now.
    EXPECT_EQ(manager->CollectWorkers().Count(), 0);
}

TEST_F(DownloadManagerTest, ASlowMoveKeepsTheWindowResponsiveAndHoldsTheEnd) {
    // With EnvMoveFiles each finished file goes through options.move.
    settings.connectionCount = 2;
    settings.envFlags |= EnvMoveFiles;
    AddRows(2);
    server.Route("/f0", Reply::Status(200, "zero"));
    server.Route("/f1", Reply::Status(200, "one"));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> moving{0};
    CDownloadManager::Options options;
    // Moves the first file; the second one fails, but only when the test lets it go on.
    options.move = [&, released](const std::string& path) {
        if (path.ends_with("f0")) {
            return true;
        }
        // moving marks that the second move has started and is now blocked; wait_for caps the
        // block at 30 seconds so a failing test cannot hang.
        moving = 1;
        released.wait_for(std::chrono::seconds(30));
        return false;
    };
    auto manager = Make(std::move(options));
    ASSERT_TRUE(manager->StartRun().started);
    // The driver has ended but a move is still out, which is the state in which the end must wait.
    ASSERT_TRUE(WaitFor([&] { return manager->Driver()->Ended() && moving == 1; }));

    // The window thread goes on handling events while the copy runs.
    bool handled = false;
    // A zero-delay timer that fires shows the event loop is running while the move blocks.
    QTimer::singleShot(0, [&handled] { handled = true; });
    EXPECT_TRUE(WaitFor([&handled] { return handled; }, std::chrono::seconds(5)));
    EXPECT_GE(manager->MovesPending(), 1);
    EXPECT_EQ(mainWindow.Count(RunEvent::RunEnded), 0);

    release.set_value();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(manager->MovesPending(), 0);
    // Rows can finish in either order, so the row whose URL ends in f0 is looked up. Its file
    // column is cleared after the successful move, while the failed move leaves f1's file in place
    // and its row Done.
    const int moved = list.Text(0, UrlColumn::Url).ends_with("f0") ? 0 : 1;
    EXPECT_EQ(list.Text(moved, UrlColumn::File), "");
    EXPECT_TRUE(list.Text(1 - moved, UrlColumn::File).ends_with("f1"));
    EXPECT_EQ(list.GetState(1 - moved), UrlState::Done);
}

TEST_F(DownloadManagerTest, FinishedFilesMoveIntoTheMoveFolder) {
    settings.envFlags |= EnvMoveFiles;
    // The moved file is expected under its URL's last path segment, moved0, in the move folder.
    settings.moveFolder = move;
    AddRows(1, "/moved");
    server.Route("/moved0", Reply::Status(200, "payload"));
    auto manager = Make();
    ASSERT_TRUE(manager->StartRun().started);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(list.Text(0, UrlColumn::File), "");
    EXPECT_EQ(ReadFile(move + "/moved0"), "payload");
}

// With the only row already Done there is nothing to download. StartRun reports not started and
// queues one Ok message, with no panel made and the window never shown.
TEST_F(DownloadManagerTest, APassThatCannotStartLeavesItsMessage) {
    AddRows(1);
    list.SetState(0, UrlState::Done);
    auto manager = Make();
    const CDownloadManager::StartOutcome outcome = manager->StartRun();
    EXPECT_FALSE(outcome.started);
    ASSERT_TRUE(WaitForEnd(RunEvent::MessageQueued));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "有効なURLがありません。");
    EXPECT_EQ(messages[0].kind, RunMessageKind::Ok);
    EXPECT_EQ(manager->PanelCount(), 0);
    EXPECT_FALSE(manager->isVisible());
    EXPECT_EQ(Key("SHOW"), -7);  // a window never shown remembers nothing
}

// Without LOCALDIR a pass takes the working folder, and the settings keep it from then on: after
// a refused pass too, so that the next one finds it set.
TEST_F(DownloadManagerTest, AChosenStorageFolderIsKeptInTheSettings) {
    // An empty storageFolder makes the pass choose the working folder and store it, even when the
    // pass is refused for having no rows.
    settings.storageFolder.clear();
    auto refused = Make();  // no rows
    EXPECT_FALSE(refused->StartRun().started);
    EXPECT_EQ(settings.storageFolder, root);
    ASSERT_TRUE(WaitForEnd(RunEvent::MessageQueued));
    refused.reset();

    settings.storageFolder.clear();
    AddRows(1);
    server.Route("/f0", Reply::Status(200, "zero"));
    auto manager = Make();
    const CDownloadManager::StartOutcome outcome = manager->StartRun();
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.chosenStorageFolder, root);
    EXPECT_EQ(settings.storageFolder, root);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(ReadFile(root + "/127.0.0.1_" + std::to_string(server.port()) + "/f0"), "zero");
}

// The page holds one a link and one img. By default only the link is added, resolved against the
// page to an absolute URL with the page as referer. A single panel serves the fetch, any queued
// message fails the test, and the temp folder must be left empty.
TEST_F(DownloadManagerTest, AnHtmlFetchRunAddsTheLinksOfThePage) {
    server.Route("/page.html",
                 Reply::Status(200, "<body><a href=\"a1.jpg\">x</a><img src=\"b2.gif\"></body>",
                               "Content-Type: text/html\r\n"));
    auto manager = Make();
    manager->StartHtmlFetch(server.Url("/page.html"), options);
    EXPECT_EQ(manager->PanelCount(), 1);
    ASSERT_TRUE(WaitForEnd(RunEvent::MessageQueued));
    ASSERT_FALSE(statusBar.empty());
    EXPECT_EQ(statusBar.front(), "HTMLからURLを抽出しています");
    for (const RunMessage& message : messages) {
        ADD_FAILURE() << message.text;
    }
    ASSERT_EQ(list.RowCount(), 1);  // links only, by default
    EXPECT_EQ(list.Text(0, UrlColumn::Url), server.Url("/a1.jpg"));
    EXPECT_EQ(list.Text(0, UrlColumn::Referer), server.Url("/page.html"));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// Destroying the manager while both replies are held must stop its workers without posting the end
// command. Pending events are handled first so that a late post would be counted.
TEST_F(DownloadManagerTest, DestroyedDuringARunItStopsItsWorkersFirst) {
    auto manager = StartHeld(2);
    manager.reset();
    test::HandlePendingEvents();
    EXPECT_EQ(mainWindow.Count(RunEvent::RunEnded), 0);
}

}  // namespace
}  // namespace kuren
