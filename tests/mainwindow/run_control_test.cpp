/*
 * Tests for CMainDialog's run control, built on the MainDialogTest fixture. That fixture supplies
 * the work folder, settings, session and FakePrompts, which records questions, reports and
 * messages. A local test server either serves generated files or holds answers partway through the
 * body until ReleaseHolds, which keeps a run busy for as long as a test needs. The tests cover a
 * whole run and its autosave, the difference between busy and idle controls, and which commands
 * are refused or allowed during a run. They also cover further passes (KONJOU) and cookies, end
 * notices, stop, close and termination, the run journal, deferred hand-overs, and the messages an
 * HTML fetch can queue.
 */
#include "mainwindow/run_control.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "dialogs/window_texts.h"
#include "engine/run/run_journal.h"
#include "engine/run/worker_stop_list.h"
#include "engine/window/run_event_post.h"
#include "main_dialog_fixture.h"
#include "mainwindow/command_table.h"
#include "mainwindow/round_button.h"
#include "mainwindow/url_list_view.h"
#include "platform/ini_file.h"
#include "settings/app_settings.h"
#include "urllist/list_files.h"

namespace kuren {
namespace {

using Strings = std::vector<std::string>;
using test::Reply;
using test::Resource;

// QIcon has no equality operator, so both icons are rendered at 32 pixels and the images are
// compared.
bool SameIcon(const QIcon& shown, const char* path) {
    return shown.pixmap(32).toImage() == ButtonIcon(QString::fromLatin1(path)).pixmap(32).toImage();
}

class RunControlTest : public test::MainDialogTest {
  protected:
    // Rows for files the server serves, each `size` bytes.
    void ServeFiles(int count, int64_t size = 2000) {
        // Paths are /f0.bin, /f1.bin and so on. urls keeps them in the order added, so urls[i] is
        // row i.
        for (int i = 0; i < count; ++i) {
            std::string path = "/f" + std::to_string(i) + ".bin";
            server.Serve(path, Resource::Generated(size));
            urls.push_back(server.Url(path));
        }
        AddRows(urls);
    }
    // The same, but every answer waits for ReleaseHolds.
    void ServeHeld(int count) {
        // The header promises 9 bytes but only "held" (4) is sent. The remaining " body" (5)
        // follows after ReleaseHolds, so each worker stays mid-download until then.
        for (int i = 0; i < count; ++i) {
            std::string path = "/held" + std::to_string(i) + ".bin";
            // Held inside the body: a complete body would end the URL at once.
            server.Route(path, Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nheld")
                                   .Hold()
                                   .Send(" body"));
            urls.push_back(server.Url(path));
        }
        AddRows(urls);
    }
    void StartByButton() {
        // The click lands at the centre, which is inside the button's oval mask.
        QTest::mouseClick(&dialog->StartButton(), Qt::LeftButton, {},
                          dialog->StartButton().rect().center());
    }
    bool WaitBusy() {
        return test::WaitFor([this] { return dialog->Busy(); });
    }

    test::TestServer server;
    Strings urls;
};

TEST_F(RunControlTest, AWholeRunFromTheStartButtonToTheReport) {
    CMainDialog& w = Open();
    ServeFiles(4);
    std::string reportTitle;
    StartByButton();
    // Busy is already true right after the click, so starting the run does not wait for the event
    // loop.
    ASSERT_TRUE(w.Busy());
    EXPECT_FALSE(w.StartButton().isEnabled());
    // Also stopping when the busy look ends means a run that finishes without a report fails the
    // next assertion rather than waiting out the timeout.
    ASSERT_TRUE(
        test::WaitFor([&] { return !prompts.reports.empty() || !w.RunControl().BusyLook(); }));
    ASSERT_EQ(prompts.reports, Strings{"ダウンロードが完了しました。"});
    EXPECT_EQ(finishCalls, 1);
    EXPECT_FALSE(w.Busy());
    EXPECT_TRUE(w.StartButton().isEnabled());
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(w.List().GetState(row), UrlState::Done) << row;
        // rfind(prefix, 0) == 0 is a starts-with test: the status may carry more text after the
        // prefix.
        EXPECT_EQ(w.List().Text(row, UrlColumn::Status).rfind("終了", 0), 0u)
            << w.List().Text(row, UrlColumn::Status);
        std::string file = w.List().Text(row, UrlColumn::File);
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        // Each saved file has the 2000 bytes the server generated for it.
        EXPECT_EQ(std::filesystem::file_size(file), 2000u);
    }
    EXPECT_EQ(w.windowTitle().toStdString(), "ｸﾚﾝ");
    EXPECT_EQ(w.StatusText().toStdString(), kDropHintText);
    // The autosave went out before the pass and on closing, with the final states.
    w.close();
    std::string saved = test::ReadBytes(work.File("KURENURL.INI"));
    EXPECT_NE(saved.find(urls[3]), std::string::npos);
    EXPECT_NE(saved.find("終了"), std::string::npos);
}

// With autosaving turned off neither the start of a pass nor closing writes the list.
TEST_F(RunControlTest, AutosaveOffLeavesTheListFileAlone) {
    // Set before Open, so the dialog sees autosave off from the start.
    session.autosaveList = false;
    CMainDialog& w = Open();
    ServeFiles(2);
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(test::WaitFor([&] { return !prompts.reports.empty(); }));
    EXPECT_EQ(w.List().GetState(1), UrlState::Done);
    w.close();
    // The list file is never created, neither before the pass nor on closing.
    EXPECT_FALSE(std::filesystem::exists(work.File("KURENURL.INI")));
}

TEST_F(RunControlTest, BusyAndIdleStatesDiffer) {
    CMainDialog& w = Open();
    ServeHeld(2);
    // The state of the controls that change between idle and busy. menus is the number of menu bar
    // entries.
    struct State {
        bool start, clipboard, drops, stopItem, startItem;
        const char* exitIcon;
        size_t menus;
    };
    auto check = [&](const State& s) {
        EXPECT_EQ(w.StartButton().isEnabled(), s.start);
        EXPECT_EQ(w.ClipboardButton().isEnabled(), s.clipboard);
        EXPECT_EQ(w.DropsAccepted(), s.drops);
        EXPECT_EQ(w.Commands().Action(Command::DownloadStop)->isEnabled(), s.stopItem);
        EXPECT_EQ(w.Commands().Action(Command::DownloadStart)->isEnabled(), s.startItem);
        EXPECT_TRUE(SameIcon(w.ExitButton().icon(), s.exitIcon));
        EXPECT_EQ(static_cast<size_t>(w.menuBar()->actions().size()), s.menus);
    };
    // Idle shows 6 menu bar entries and busy shows 5, and the exit button swaps its icon between
    // the two states.
    const State idle{true, true, true, false, true, ":/icons/icon148.svg", 6};
    const State busy{false, false, false, true, false, ":/icons/icon145.svg", 5};
    check(idle);
    w.ExecuteCommand(Command::DownloadStart);
    check(busy);
    // A drop is refused while busy.
    EXPECT_FALSE(w.DropText("http://x/y.jpg", true));
    ASSERT_TRUE(server.WaitForRequests(2));
    // The status bar and the title change once the held requests are in flight, and both return to
    // the idle texts below.
    EXPECT_TRUE(test::WaitFor([&] { return w.StatusText().toStdString() != kDropHintText; }));
    EXPECT_TRUE(test::WaitFor([&] { return w.windowTitle().toStdString() != "ｸﾚﾝ"; }));
    server.ReleaseHolds();
    ASSERT_TRUE(WaitIdle());
    check(idle);
    EXPECT_EQ(w.StatusText().toStdString(), kDropHintText);
}

TEST_F(RunControlTest, RefusedCommandsLeaveTheListAloneWhileBusy) {
    CMainDialog& w = Open();
    ServeHeld(3);
    // An extra fourth row, which is then disabled, so a refused command that re-enables rows or
    // changes states would show up.
    w.List().AddUrl("http://127.0.0.1:1/extra.jpg");
    w.List().SetState(3, UrlState::Disabled);
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(w.Busy());
    QGuiApplication::clipboard()->setText("http://n/new.jpg");
    // Rows 0 and 3 are selected so that commands acting on a selection have targets.
    w.Select({0, 3});
    Strings before = Urls();
    UrlState states[4];
    for (int i = 0; i < 4; ++i) {
        states[i] = w.List().GetState(i);
    }
    // Every refused command is tried twice, once through ExecuteCommand and once through its menu
    // action, and neither may change the list or end the run.
    for (const CommandInfo& info : CommandTable()) {
        if (info.busy != BusyRule::Refused) {
            continue;
        }
        SCOPED_TRACE(info.caption);
        w.ExecuteCommand(info.command);
        w.Commands().Action(info.command)->trigger();
        EXPECT_EQ(Urls(), before);
        EXPECT_EQ(w.List().GetState(3), states[3]);
        EXPECT_TRUE(w.Busy());
    }
    // The start and clipboard buttons, Delete and Ctrl+V are also refused, and none of them asks a
    // question or starts a second run.
    for (CRoundButton* button : {&w.StartButton(), &w.ClipboardButton()}) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    QTest::keyClick(&w.View(), Qt::Key_Delete);
    QTest::keyClick(&w.View(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Urls(), before);
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_EQ(w.RunControl().RunsStarted(), 1);
    server.ReleaseHolds();
    ASSERT_TRUE(WaitIdle());
}

// Every command allowed during a run, walked while workers hold rows by index: the rows stay
// where they were, and each finished download lands in its own row.
TEST_F(RunControlTest, CommandsAllowedWhileBusyKeepRowIndices) {
    CMainDialog& w = Open();
    ServeHeld(3);
    w.ExecuteCommand(Command::DownloadStart);
    // Waiting for all three requests means every worker holds its row before commands run.
    ASSERT_TRUE(server.WaitForRequests(3));
    Strings before = Urls();
    w.Select({1});
    for (const CommandInfo& info : CommandTable()) {
        // Exit and DownloadStop are left out because they would end the run or the window.
        if (info.busy == BusyRule::Refused || info.command == Command::Exit ||
            info.command == Command::DownloadStop) {
            continue;
        }
        SCOPED_TRACE(info.caption);
        w.ExecuteCommand(info.command);
        EXPECT_EQ(Urls(), before);
        EXPECT_TRUE(w.Busy());
    }
    // A hand-over arriving mid-run is deferred, so the list must stay unchanged until the run
    // ends.
    handoverUrls = {"http://late/1.jpg"};
    w.HandoverArrived();
    EXPECT_EQ(Urls(), before) << "hand-overs wait for the end of the run";
    // One of the allowed commands copied the selected row 1 to the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), urls[1]);
    // Zero further passes, so the run ends with the held downloads.
    settings.konjouCount = 0;
    server.ReleaseHolds();
    ASSERT_TRUE(WaitIdle());
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(w.List().Text(row, UrlColumn::Url), urls[row]);
        EXPECT_EQ(w.List().GetState(row), UrlState::Done) << row;
        std::string file = w.List().Text(row, UrlColumn::File);
        // Each row's file name comes from its own URL's path, so no result went to a shifted row.
        EXPECT_NE(file.find("held" + std::to_string(row) + ".bin"), std::string::npos) << file;
    }
    // The deferred hand-over is appended after the run, as row 3.
    EXPECT_EQ(w.List().Text(3, UrlColumn::Url), "http://late/1.jpg");
}

// The passes a run has in the status bar's last word, e.g. "根性ﾙｰﾌﾟあと 2 回" -> 2.
std::vector<int> PassesShown(const Strings& statusTexts) {
    // Collapses consecutive repeats. For example, status texts showing 2, 2, 1, 0, 0 give {2, 1,
    // 0}. std::stoi reads the leading digits after the mark and stops at the first non-digit, so
    // any text after the number is ignored.
    std::vector<int> shown;
    const std::string mark = "根性ﾙｰﾌﾟあと ";
    for (const std::string& text : statusTexts) {
        size_t at = text.find(mark);
        if (at != std::string::npos) {
            int passes = std::stoi(text.substr(at + mark.size()));
            if (shown.empty() || shown.back() != passes) {
                shown.push_back(passes);
            }
        }
    }
    return shown;
}

// Wraps the program's own download window so that the status bar texts of every pass are kept.
void RecordStatusTexts(CMainDialog& w, Strings& texts) {
    // Keeps the dialog's real factory and installs a wrapper that records each status text before
    // showing it. texts is captured by reference, so it must outlive every run the dialog starts.
    RunManagerFactory real = w.Context().makeManager;
    w.Context().makeManager = [real, &texts](QWidget* window, std::vector<RunMessage>* messages,
                                             RunTexts runTexts) {
        runTexts.setStatus = [show = runTexts.setStatus, &texts](const std::string& text) {
            texts.push_back(text);
            show(text);
        };
        return real(window, messages, std::move(runTexts));
    };
}

// The further passes are the run's own: KONJOU, its menu mark and the file keep the user's
// number, and the next run retries as often again.
TEST_F(RunControlTest, FailingRowsGetFurtherPassesButNotFor404) {
    // With KONJOU 2, one Start means 1 + 2 = 3 passes, so RunsStarted grows by 3 per run: 3, then
    // 6.
    settings.konjouCount = 2;
    CMainDialog& w = Open();
    Strings statusTexts;
    RecordStatusTexts(w, statusTexts);
    server.Route("/broken.bin", Reply::Status(500, "no"));
    server.Route("/missing.bin", Reply::Status(404, "no"));
    AddRows({server.Url("/broken.bin")});
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        statusTexts.clear();
        w.ExecuteCommand(Command::DownloadStart);
        ASSERT_TRUE(test::WaitFor([&] { return prompts.reports.size() == size_t(run); }));
        EXPECT_EQ(w.RunControl().RunsStarted(), 3 * run);
        // The status bar counts the passes left down: 2, 1, 0.
        EXPECT_EQ(PassesShown(statusTexts), (std::vector<int>{2, 1, 0}));
        EXPECT_EQ(settings.konjouCount, 2);
        EXPECT_TRUE(w.Commands().Action(Command::Konjou2)->isChecked());
        EXPECT_EQ(w.List().GetState(0), UrlState::Failed);
        ASSERT_TRUE(WaitIdle());
    }
    // Any later save of the settings writes the user's number.
    w.Commands().Action(Command::Connections2)->trigger();
    EXPECT_EQ(ReadKonjouCount(work.File("KUREN.INI")), 2);

    w.List().ClearAll();
    AddRows({server.Url("/missing.bin")});
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(test::WaitFor([&] { return prompts.reports.size() == 3; }));
    // A 404 gets only its first pass: 6 + 1 = 7.
    EXPECT_EQ(w.RunControl().RunsStarted(), 7) << "a 404 is not tried again";
    EXPECT_EQ(settings.konjouCount, 2);
}

// The cookies file is read as a run begins: its passes share the cookies, answers' cookies
// included, and a line it cannot read is named once; the next run starts from the file again.
TEST_F(RunControlTest, CookiesLastForTheRunAndTheFileIsReadAsItBegins) {
    settings.konjouCount = 2;
    settings.cookieFile = work.Write("cookies.txt",
                                     "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc\n"
                                     "not a cookie line\n");
    CMainDialog& w = Open();
    Strings statusTexts;
    RecordStatusTexts(w, statusTexts);
    // Each 500 answer also sets the cookie seen=1.
    server.Route("/broken.bin", Reply::Status(500, "no", "Set-Cookie: seen=1; Path=/\r\n"));
    AddRows({server.Url("/broken.bin")});
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        statusTexts.clear();
        w.ExecuteCommand(Command::DownloadStart);
        ASSERT_TRUE(test::WaitFor([&] { return prompts.reports.size() == size_t(run); }));
        // Three requests per run: the first pass plus two further passes.
        ASSERT_EQ(server.RequestCount(), size_t(3 * run));
        const size_t first = size_t(3 * (run - 1));
        // The first pass of each run sends only the file's cookie. Later passes add seen=1 from
        // the answers. At first = 3 * (run - 1) the second run is back to only sid=abc, so it
        // started again from the file.
        EXPECT_EQ(server.Request(first).Header("Cookie"), "sid=abc");
        EXPECT_EQ(server.Request(first + 1).Header("Cookie"), "sid=abc; seen=1");
        EXPECT_EQ(server.Request(first + 2).Header("Cookie"), "sid=abc; seen=1");
        const std::string note =
            " - ｸｯｷｰﾌｧｲﾙ「" + settings.cookieFile + "」の 2 行目を読み飛ばしました";
        int noted = 0;
        for (const std::string& text : statusTexts) {
            if (text.find(note) != std::string::npos) {
                ++noted;
                // The note appears only while 2 passes are left, that is, in the run's first pass.
                EXPECT_NE(text.find("根性ﾙｰﾌﾟあと 2 回"), std::string::npos) << text;
            }
        }
        EXPECT_GT(noted, 0);
        ASSERT_TRUE(WaitIdle());
    }
}

// A run that ends by itself tells the desktop what its passes achieved, once; a stopped run and
// NOTIFY off tell nothing.
TEST_F(RunControlTest, TheEndOfARunIsNoticedWithItsCounts) {
    // Three good files and one row that always fails with 500.
    settings.konjouCount = 2;
    CMainDialog& w = Open();
    ServeFiles(3);
    server.Route("/broken.bin", Reply::Status(500, "no"));
    AddRows({server.Url("/broken.bin")});
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(test::WaitFor([&] { return prompts.reports.size() == 1; }));
    // The failing row gives 1 + 2 = 3 passes in total.
    EXPECT_EQ(w.RunControl().RunsStarted(), 3);
    ASSERT_EQ(notices.size(), 1u);
    // One notice for the whole run: 3 rows succeeded and 1 failed.
    EXPECT_EQ(notices[0].succeeded, 3);
    EXPECT_EQ(notices[0].failed, 1);
    ASSERT_TRUE(WaitIdle());

    // With NOTIFY off, the second run ends with a report but adds no notice.
    settings.notifyRunEnd = false;
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(test::WaitFor([&] { return prompts.reports.size() == 2; }));
    EXPECT_EQ(notices.size(), 1u);
}

// A count chosen from the menu during a run is the setting and the passes that run has left.
TEST_F(RunControlTest, KonjouChosenDuringARunSetsTheSettingAndThePassesLeft) {
    settings.konjouCount = 1;
    CMainDialog& w = Open();
    ServeHeld(1);
    server.Route("/broken.bin", Reply::Status(500, "no"));
    AddRows({server.Url("/broken.bin")});
    w.ExecuteCommand(Command::DownloadStart);
    // Waiting for two requests: the held row and the broken row's first pass.
    ASSERT_TRUE(server.WaitForRequests(2));
    // Choosing 3 mid-run sets the setting and the passes left, updates the status text and writes
    // the count to KUREN.INI at once.
    w.Commands().Action(Command::Konjou3)->trigger();
    EXPECT_EQ(settings.konjouCount, 3);
    EXPECT_EQ(w.RunControl().PassesLeft(), 3);
    EXPECT_NE(w.StatusText().toStdString().find("根性ﾙｰﾌﾟあと 3 回"), std::string::npos)
        << w.StatusText().toStdString();
    EXPECT_EQ(ReadKonjouCount(work.File("KUREN.INI")), 3);
    server.ReleaseHolds();
    ASSERT_TRUE(test::WaitFor([&] { return !prompts.reports.empty(); }));
    // 4 passes = the first pass plus the 3 chosen mid-run. The held row finishes and the broken
    // row fails.
    EXPECT_EQ(w.RunControl().RunsStarted(), 4);
    EXPECT_EQ(w.List().GetState(0), UrlState::Done);
    EXPECT_EQ(w.List().GetState(1), UrlState::Failed);
    EXPECT_EQ(settings.konjouCount, 3);
    EXPECT_TRUE(w.Commands().Action(Command::Konjou3)->isChecked());
}

TEST_F(RunControlTest, StopAsksAndStopsWithoutReportOrFurtherPass) {
    // KONJOU 3 would allow further passes, but a stopped run must start none.
    settings.konjouCount = 3;
    CMainDialog& w = Open();
    ServeHeld(2);
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(server.WaitForRequests(2));
    // The exit button asks to stop; No lets the run go on.
    QTest::mouseClick(&w.ExitButton(), Qt::LeftButton, {}, w.ExitButton().rect().center());
    EXPECT_EQ(prompts.questions, Strings{kAskStopText});
    EXPECT_TRUE(w.Busy());
    EXPECT_TRUE(w.isVisible());
    // This Yes is queued for the question that the stop command asks.
    prompts.answers = {true};
    w.Commands().Action(Command::DownloadStop)->trigger();
    EXPECT_EQ(prompts.cancellingShown, 1);
    ASSERT_TRUE(WaitIdle());
    // A stopped run shows no report and makes no finish call, and the window stays open.
    EXPECT_TRUE(prompts.reports.empty());
    EXPECT_EQ(finishCalls, 0);
    EXPECT_EQ(w.RunControl().RunsStarted(), 1);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(RunControlTest, CloseDuringARunAsksAndSavesTheList) {
    CMainDialog& w = Open();
    ServeHeld(2);
    bool closed = false;
    QObject::connect(&w, &CMainDialog::closed, [&] { closed = true; });
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(server.WaitForRequests(2));
    // No answer is queued, so the quit question gets No and the window stays open without emitting
    // closed.
    w.close();
    EXPECT_EQ(prompts.questions, Strings{kAskQuitText});
    EXPECT_FALSE(closed);
    EXPECT_TRUE(w.isVisible());
    prompts.answers = {true};
    // A Yes closes the window, shows the cancelling state once and saves the list.
    w.close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(prompts.cancellingShown, 1);
    std::string saved = test::ReadBytes(work.File("KURENURL.INI"));
    EXPECT_NE(saved.find(urls[1]), std::string::npos);
}

TEST_F(RunControlTest, TerminationStopsWithoutAskingAndSaves) {
    CMainDialog& w = Open();
    ServeHeld(2);
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(server.WaitForRequests(2));
    // Termination stops the run without any question, hides the window and saves the list.
    w.CloseForTermination();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(prompts.questions.empty());
    const std::string saved = test::ReadBytes(work.File("KURENURL.INI"));
    EXPECT_NE(saved.find(urls[0]), std::string::npos);
    // The workers' last results reach their rows before the list is written.
    EXPECT_EQ(w.List().Text(0, UrlColumn::Status), "ｷｬﾝｾﾙ");
    EXPECT_NE(saved.find("STATUS=ｷｬﾝｾﾙ"), std::string::npos);
}

TEST_F(RunControlTest, TerminationClosesAnOpenDialogFirst) {
    CMainDialog& w = Open();
    QDialog report(&w);
    report.setModal(true);
    // The timer fires inside report.exec()'s own event loop. Termination rejects the modal dialog
    // so that exec returns, and then the window closes.
    QTimer::singleShot(0, &w, [&] { w.CloseForTermination(); });
    EXPECT_EQ(report.exec(), QDialog::Rejected);
    EXPECT_TRUE(test::WaitFor([&] { return !w.isVisible(); }));
}

TEST_F(RunControlTest, ExitWhenDoneClosesTheProgramAfterACompleteRun) {
    // Exit-when-done plus auto-start, with the run's URL given as a hand-over.
    session.exitWhenDone = true;
    session.autoStart = true;
    settings.envFlags |= EnvRemoveEmptyFolders;
    // An empty list file, so the hand-over URL is the only row.
    work.Write("KURENURL.INI", "");
    // The dialog is constructed here instead of by Open(), so the closed connection exists before
    // the run can end and close it.
    dialog = std::make_unique<CMainDialog>(Context());
    bool closed = false;
    QObject::connect(dialog.get(), &CMainDialog::closed, [&] { closed = true; });
    server.Serve("/one.bin", Resource::Generated(100));
    session.handoverUrls = {server.Url("/one.bin")};
    dialog->Open();
    ASSERT_TRUE(test::WaitFor([&] { return closed; }));
    // Exit-when-done closes the program without a report.
    EXPECT_TRUE(prompts.reports.empty());
    // EnvRemoveEmptyFolders makes the end of the run sweep the storage folder once.
    EXPECT_EQ(sweptFolders, Strings{storage.path()});
    EXPECT_NE(test::ReadBytes(work.File("KURENURL.INI")).find("終了"), std::string::npos);
}

// The journal lives while the run does: a clean end writes the list and removes it.
TEST_F(RunControlTest, CleanEndOfRunSavesTheListAndRemovesTheJournal) {
    CMainDialog& w = Open();
    server.Serve("/one.bin", Resource::Generated(100));
    // Content-Length 4 with "ab" sent first and "cd" held back, so the run stays open while the
    // journal is checked.
    server.Route("/held.bin",
                 Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab").Hold().Send("cd"));
    AddRows({server.Url("/one.bin"), server.Url("/held.bin")});
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(server.WaitForRequests(2));
    EXPECT_TRUE(test::WaitFor([&] { return std::filesystem::exists(work.File(kJournalName)); }));
    server.ReleaseHolds();
    ASSERT_TRUE(test::WaitFor([&] { return !prompts.reports.empty(); }));
    // Written off the window thread; the journal goes once the list is on disk.
    EXPECT_TRUE(test::WaitFor([&] { return !std::filesystem::exists(work.File(kJournalName)); }));
    const std::string saved = test::ReadBytes(work.File("KURENURL.INI"));
    // The finished row is written with STATUS and FUNC on adjacent CRLF lines, and no row is left
    // at "-".
    EXPECT_NE(saved.find("STATUS=終了\r\nFUNC=済"), std::string::npos);
    EXPECT_EQ(saved.find("STATUS=-"), std::string::npos);
}

// Opening over a journal that a cut-off run left: its results are in the list, the status strip
// says how many, and the list is saved with them.
TEST_F(RunControlTest, OpeningRecoversTheJournalOfACutOffRun) {
    {
        // The block scope destroys list and journal before Open, which leaves a journal on disk
        // with no run behind it.
        CUrlList list(settings, extractOptions);
        list.AddUrl("http://h/a.jpg");
        list.AddUrl("http://h/b.jpg");
        ASSERT_TRUE(SaveAutosave(list, work.path()).Written());
        // The journal is tied to the identity of the autosave file just written.
        CRunJournal journal(work.path(), *IdentifyFile(work.File("KURENURL.INI")));
        list.SetText(1, UrlColumn::Status, "終了");
        list.SetState(1, UrlState::Done);
        // Only row 1's finish is journalled, so row 0 must come back with "-".
        journal.Append(JournalEvent::Finished, 1, list.Row(1));
    }
    CMainDialog& w = Open();
    EXPECT_EQ(w.List().Text(1, UrlColumn::Status), "終了");
    EXPECT_EQ(w.List().GetState(1), UrlState::Done);
    EXPECT_EQ(w.List().Text(0, UrlColumn::Status), "-");
    EXPECT_EQ(w.StatusText().toStdString(),
              "中断されたﾀﾞｳﾝﾛｰﾄﾞの記録から 1 行の結果を復元しました");
    // After recovery the journal is deleted and the list file already holds the recovered status.
    EXPECT_FALSE(std::filesystem::exists(work.File(kJournalName)));
    EXPECT_NE(test::ReadBytes(work.File("KURENURL.INI")).find("STATUS=終了"), std::string::npos);
}

TEST_F(RunControlTest, DeferredHandoverReadsKonjouAfreshAndDoesNotLowerIt) {
    // KONJOU 0 at the start of the run, while the held row keeps it busy.
    settings.konjouCount = 0;
    CMainDialog& w = Open();
    ServeHeld(1);
    server.Route("/late.bin", Reply::Status(500, "no"));
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(server.WaitForRequests(1));
    // /late.bin fails with 500, and urls[0] is already in the list.
    handoverUrls = {server.Url("/late.bin"), urls[0]};
    w.HandoverArrived();
    EXPECT_TRUE(w.RunControl().HandoverPending());
    // The file changes while the hand-over waits. The deferred run takes its KONJOU from the file.
    IniWriteString(work.File("KUREN.INI"), "ENV", "KONJOU", "1");
    server.ReleaseHolds();
    ASSERT_TRUE(test::WaitFor([&] { return !prompts.reports.empty(); }));
    // urls[0] is not added a second time, and /late.bin is appended after it.
    EXPECT_EQ(Urls(), (Strings{urls[0], server.Url("/late.bin")})) << "deduplicated";
    // KONJOU 1 from the file: one further pass, which did not lower it; a second one did.
    // The setting takes the file's number and keeps it.
    EXPECT_EQ(w.RunControl().RunsStarted(), 3);
    EXPECT_EQ(settings.konjouCount, 1);
    EXPECT_EQ(w.RunControl().PassesLeft(), 0);
}

TEST_F(RunControlTest, ARunThatCannotStartReturnsToIdleThenShowsWhy) {
    CMainDialog& w = Open();
    // No rows at all, so the run cannot start. The dialog goes back to idle and shows one message.
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(test::WaitFor([&] { return !prompts.messages.empty(); }));
    EXPECT_EQ(prompts.messages, Strings{"有効なURLがありません。"});
    EXPECT_FALSE(w.Busy());
    EXPECT_TRUE(w.StartButton().isEnabled());
}

TEST_F(RunControlTest, RedownloadFromTheReportStartsAgain) {
    settings.konjouCount = 0;
    CMainDialog& w = Open();
    server.Route("/broken.bin", Reply::Status(500, "no"));
    AddRows({server.Url("/broken.bin")});
    // The report offers a redownload, which starts a second run. The test stops at the second
    // report, with RunsStarted at 2.
    prompts.completionChoice = CompletionChoice::Redownload;
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(test::WaitFor([&] { return prompts.reports.size() == 2; }));
    EXPECT_EQ(w.RunControl().RunsStarted(), 2);
    ASSERT_TRUE(WaitIdle());
}

// A manager that ends an HTML fetch run at once with one record of the run message queue.
class MessageOnlyManager : public IRunManager {
  public:
    MessageOnlyManager(QObject* window, std::vector<RunMessage>* messages, RunMessage message)
        : window_(window), messages_(messages), message_(std::move(message)) {}
    void StartRun() override {}
    void StartHtmlFetch(const std::string&) override {
        messages_->push_back(message_);
        // A second queued message. The case expectations allow exactly one prompt per case, so it
        // must never be shown.
        messages_->push_back({"never shown", RunMessageKind::Ok});
        PostRunEvent(window_, RunEvent::MessageQueued);
    }
    CWorkerStopList CollectWorkers() override { return {}; }
    bool RunStopped() const override { return false; }
    void RefreshStatusBar() override {}
    void ShowManagerWindow() override {}
    RunTally Tally() const override { return {}; }

  private:
    QObject* window_;
    std::vector<RunMessage>* messages_;
    RunMessage message_;
};

TEST_F(RunControlTest, RunMessagesAndTheirFollowUps) {
    // One message kind with the answer given to its question. questions is 1 when the kind asks
    // and 0 when it shows a plain message. rows is the list after the follow-up.
    struct Case {
        RunMessageKind kind;
        bool yes;
        size_t questions;
        size_t dialogs;  // extraction dialog openings after the first fetch
        Strings rows;
    };
    // Ok only shows the message. OpenOptions and Retry open the extraction dialog on Yes.
    // AddPageUrl adds the page as a row on Yes.
    const std::vector<Case> cases = {
        {RunMessageKind::Ok, true, 0, 0, {}},
        {RunMessageKind::OpenOptions, true, 1, 1, {}},
        {RunMessageKind::OpenOptions, false, 1, 0, {}},
        {RunMessageKind::Retry, true, 1, 1, {}},
        {RunMessageKind::AddPageUrl, true, 1, 0, {"http://p/page.html"}},
        {RunMessageKind::AddPageUrl, false, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Prompts are reset for each case, so counts do not carry over from the previous one.
        prompts = test::FakePrompts();
        prompts.answers = {c.yes};
        RunMessage message{"message " + std::to_string(static_cast<int>(c.kind)), c.kind};
        MainDialogContext context = Context();
        context.makeManager = [message](QWidget* window, std::vector<RunMessage>* messages,
                                        RunTexts) {
            return std::make_unique<MessageOnlyManager>(window, messages, message);
        };
        // Removing the list file makes every dialog start with an empty list, so rows reflects
        // only this case.
        std::filesystem::remove(work.File("KURENURL.INI"));
        dialog = std::make_unique<CMainDialog>(std::move(context));
        dialog->Open();
        // Set after Open, so the history seen by the follow-up is the one a finished fetch would
        // leave.
        session.extractionHistory = {"http://p/page.html"};  // the history after the fetch
        dialog->RunControl().StartHtmlFetch("http://p/page.html");
        EXPECT_EQ(dialog->windowTitle().toStdString(), kHtmlFetchTitle);
        ASSERT_TRUE(WaitIdle());
        // The result of this wait is ignored. If it times out, the expectations below report which
        // prompt was missing.
        test::WaitFor([&] { return !prompts.messages.empty() || !prompts.questions.empty(); },
                      2000);
        EXPECT_EQ(prompts.questions.size(), c.questions);
        // Exactly one prompt: a question or a message, never both.
        EXPECT_EQ(prompts.messages.size(), 1 - c.questions);
        EXPECT_EQ(prompts.extractCalls.size(), c.dialogs);
        EXPECT_EQ(Urls(), c.rows);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "ｸﾚﾝ");
        // The dialog is destroyed before the next case builds its own with a fresh manager.
        dialog.reset();
    }
}

}  // namespace
}  // namespace kuren
