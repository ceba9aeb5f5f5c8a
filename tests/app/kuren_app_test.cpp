/*
 * The single-instance path and application start-up are tested here. A lock allows one holder per
 * working folder and receives commands sent to that folder. The first instance's window takes in
 * waiting handover files before the command line's text and URLs. A second start on the same
 * folder hands its URLs over and leaves. Closing the window saves the list, runs the chosen
 * completion action and releases the lock. A missing working folder or an unwritable handover file
 * is reported through the message sink.
 */
#include "app/kuren_app.h"

#include <QApplication>
#include <QLocalSocket>
#include <QTimer>
#include <fstream>

#include <gtest/gtest.h>

#include "../mainwindow/fake_prompts.h"
#include "app/handover_file.h"
#include "app/instance_lock.h"
#include "app_test_util.h"
#include "engine/window/run_event_post.h"
#include "mainwindow/main_dialog.h"
#include "platform/ini_file.h"

namespace kuren {
namespace {

using Strings = std::vector<std::string>;

// Returns the main window only when an application instance exists and its window is visible;
// otherwise it returns null.
CMainDialog* OpenWindow() {
    CKurenApp* app = CKurenApp::Instance();
    CMainDialog* window = app ? app->MainWindow() : nullptr;
    return window && window->isVisible() ? window : nullptr;
}

// Collects the URL column of every row, top to bottom.
Strings ListUrls(CMainDialog& window) {
    Strings urls;
    for (int i = 0; i < window.List().RowCount(); ++i) {
        urls.push_back(window.List().Text(i, UrlColumn::Url));
    }
    return urls;
}

// A second lock on the same folder fails while the first is held, but a different folder has its
// own lock.
TEST(InstanceLockTest, OneHolderPerFolderAndCommandsReachIt) {
    test::TempFolder a;
    test::TempFolder b;
    CInstanceLock first;
    CInstanceLock again;
    CInstanceLock other;
    ASSERT_TRUE(first.Acquire(a.path()));
    EXPECT_FALSE(again.Acquire(a.path()));
    EXPECT_TRUE(other.Acquire(b.path()));

    std::vector<int> received;
    // The command arrives through a signal, so WaitUntil keeps events running until it has been
    // received.
    QObject::connect(&first, &CInstanceLock::commandReceived,
                     [&](int id) { received.push_back(id); });
    EXPECT_TRUE(SendInstanceCommand(a.path(), ID_TAKE_HANDOVER));
    EXPECT_TRUE(test::WaitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<int>{ID_TAKE_HANDOVER});

    // After Release, sending fails and the folder can be locked again.
    first.Release();
    EXPECT_FALSE(SendInstanceCommand(a.path(), ID_TAKE_HANDOVER, 500));
    EXPECT_TRUE(again.Acquire(a.path()));
    EXPECT_NE(InstanceLockName(a.path()), InstanceLockName(b.path()));
    // Even a 4000-character folder path gives a lock name under 100 characters.
    EXPECT_LT(InstanceLockName(std::string(4000, 'x')).size(), 100);
}

TEST(KurenAppTest, FirstInstanceWindowTakesInHandoversAndShutsDownOnClose) {
    test::KeepCurrentFolder keep;
    test::TempFolder dir;
    // The canonical path is used so that comparisons with app.workingFolder hold.
    std::string folder = std::filesystem::canonical(dir.path()).string();
    // Left behind by a start while no window was open.
    ASSERT_EQ(WriteHandoverFile(folder, "", {"http://h/waiting.jpg"}).status,
              HandoverWriteStatus::Written);

    test::RecordingMessages messages;
    test::FakePower power;
    // The URL option is given in its slash form. The text spans two lines, and only its URL line
    // is expected in the list.
    CKurenApp app({"-CD:" + folder, "/URL:http://h/cmd.jpg", "-TEXT:a\nhttp://h/text.jpg"},
                  &messages, &power);
    test::FakePrompts prompts;
    app.mainPrompts = &prompts;
    // As chosen from the menu before closing.
    app.session.completionAction = CompletionAction::HangUpAndShutDown;

    Strings firstLines;
    Strings afterHandover;
    test::RecordingMessages secondMessages;
    // The timer fires only after the event loop starts inside InitInstance, so the lambda runs
    // while the window is open. InitInstance returns after window->close().
    QTimer::singleShot(0, [&] {
        CMainDialog* window = OpenWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle().toStdString(), "ｸﾚﾝ");
        firstLines = ListUrls(*window);
        // A second start on the same folder while the window is open.
        CKurenApp second({"-CD:" + folder, "-URL:http://h/second.jpg"}, &secondMessages, &power);
        EXPECT_FALSE(second.InitInstance());
        EXPECT_TRUE(test::WaitUntil([&] { return window->List().RowCount() == 4; }));
        afterHandover = ListUrls(*window);
        // Without URLs a second start writes nothing and still reaches the window.
        CKurenApp empty({"-CD:" + folder}, &secondMessages, &power);
        empty.InitInstance();
        EXPECT_TRUE(test::HandoverFilesIn(folder).empty());
        window->close();
    });
    EXPECT_FALSE(app.InitInstance());

    // Hand-over files first, then the command line's text and URLs.
    EXPECT_EQ(firstLines,
              (Strings{"http://h/waiting.jpg", "http://h/text.jpg", "http://h/cmd.jpg"}));
    EXPECT_EQ(afterHandover, (Strings{"http://h/waiting.jpg", "http://h/text.jpg",
                                      "http://h/cmd.jpg", "http://h/second.jpg"}));
    // The list was saved when the window closed.
    EXPECT_NE(test::ReadBytes(folder + "/KURENURL.INI").find("http://h/second.jpg"),
              std::string::npos);
    // Handovers are fully consumed. Power is called once because the completion action includes
    // shutting down. Neither instance showed a message.
    EXPECT_TRUE(app.session.handoverUrls.empty());
    EXPECT_TRUE(test::HandoverFilesIn(folder).empty());
    EXPECT_EQ(power.calls, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(secondMessages.shown.empty());

    EXPECT_EQ(app.workingFolder, folder);
    EXPECT_EQ(app.settingsPath, folder + "/KUREN.INI");
    // The settings file records the version and the process id of the instance that ran.
    EXPECT_EQ(IniGetString(app.settingsPath, "APPLICATION", "VERSION", ""), "1.7");
    EXPECT_EQ(IniGetInt(app.settingsPath, "APPLICATION", "WND", 0), static_cast<int>(::getpid()));
    CInstanceLock lock;
    // Acquire succeeds here only if the app released the lock on close.
    EXPECT_TRUE(lock.Acquire(folder)) << "the lock is released after the window closed";
}

TEST(KurenAppTest, NoShutDownWithoutTheShutDownBitAndBadFolderIsReported) {
    test::KeepCurrentFolder keep;
    test::TempFolder dir;
    std::filesystem::current_path(dir.path());
    test::RecordingMessages messages;
    test::FakePower power;
    // The working folder given does not exist, and the completion action is HangUp only.
    CKurenApp app({"-CD:" + (dir / "missing")}, &messages, &power);
    test::FakePrompts prompts;
    app.mainPrompts = &prompts;
    app.session.completionAction = CompletionAction::HangUp;
    // Closes the window if one opened, so InitInstance returns.
    QTimer::singleShot(0, [] {
        if (CMainDialog* window = OpenWindow()) {
            window->close();
        }
    });
    app.InitInstance();
    // No power call is made for HangUp alone, the bad folder is reported once, and the working
    // folder falls back to the current one.
    EXPECT_EQ(power.calls, 0);
    EXPECT_EQ(messages.shown, Strings{kBadWorkingFolderText});
    EXPECT_EQ(app.workingFolder, std::filesystem::canonical(dir.path()).string());
}

TEST(KurenAppTest, HandoverThatCannotBeWrittenIsReported) {
    test::TempFolder dir;
    test::RecordingMessages messages;
    test::FakePower power;
    // The working folder is set to a missing path after construction, so writing the pending URL
    // must fail, report kHandoverFailedText and return false.
    CKurenApp app({}, &messages, &power);
    app.workingFolder = dir / "gone";
    app.session.handoverUrls = {"http://h/a.jpg"};
    EXPECT_FALSE(app.WriteHandoverFile());
    EXPECT_EQ(messages.shown, Strings{kHandoverFailedText});
}

}  // namespace
}  // namespace kuren
