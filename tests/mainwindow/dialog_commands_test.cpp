/*
 * Drives the main window's commands through ExecuteCommand, with fake dialogs and prompts
 * answering in place of the user. Each test checks what a command leaves in the settings,
 * KUREN.INI, the rows, the storage folder and the prompts. The table test opens a fresh window on
 * three rows for every case, so all cases start from the same state. Other tests cover the
 * empty-folder guards on their own, the help page finder given in the window's context, and the
 * real desktop opener run through a fake xdg-open script on PATH. The last test checks which
 * commands are refused while a download run is busy.
 */
#include "mainwindow/dialog_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include <filesystem>

#include "main_dialog_fixture.h"
#include "mainwindow/command_table.h"
#include "platform/ini_file.h"
#include "support/qt/wait_until.h"
#include "support/temp_folder.h"
#include "support/test_server.h"
#include "urllist/list_files.h"

namespace kuren {
namespace {

using Strings = std::vector<std::string>;

class DialogCommandsTest : public test::MainDialogTest {
  public:
    // For the case tables' functions.
    using MainDialogTest::commandDialogs;
    using MainDialogTest::prompts;
    using MainDialogTest::session;
    using MainDialogTest::settings;
    using MainDialogTest::storage;
    using MainDialogTest::sweptFolders;
    using MainDialogTest::Urls;
    using MainDialogTest::work;

    // Reads a key from the ENV section of KUREN.INI in the work folder. The "(none)" default tells
    // a key that was never written apart from one written empty, and the cancelled case relies on
    // that.
    std::string Ini(const char* key) {
        return IniGetString(work.File("KUREN.INI"), "ENV", key, "(none)");
    }
};

// The table pins the order of the checks: empty first, then relative, then root. An empty refusal
// means the removal may go ahead. "/home/u/../dl" is refused as relative even though it starts
// with a slash, and "/ab" is refused as at root while "/abc" passes.
TEST(EmptyFolderRemovalTest, GuardsInOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"", kNoStorageFolderSet},
        {"dl", kRelativeStorageFolder},
        {"/home/u/../dl", kRelativeStorageFolder},
        {"/", kStorageFolderAtRoot},
        {"/ab", kStorageFolderAtRoot},
        {"/abc", ""},
        {"/home/u/dl", ""},
    };
    for (const auto& [folder, refusal] : cases) {
        EXPECT_EQ(EmptyFolderRemovalRefusal(folder), refusal) << folder;
    }
    // The question puts the folder in quotes and breaks the line with CRLF before asking for
    // confirmation.
    EXPECT_EQ(EmptyFolderRemovalQuestion("/d"),
              "格納フォルダ\"/d\"内の空フォルダの削除を行います。\r\nよろしいですか？");
}

// Each command's main path, on rows a, b, c with b failed and row 0 and 1 selected.
TEST_F(DialogCommandsTest, EachCommandsMainPath) {
    const Strings start = {"http://a/1.jpg", "http://b/2.jpg", "http://c/3.jpg"};
    // A null arrange leaves the fakes at their defaults, which answer the settings and input
    // dialogs as cancelled and every question as No.
    struct Case {
        const char* name;
        Command command;
        std::function<void(DialogCommandsTest&)> arrange;
        std::function<void(DialogCommandsTest&, CMainDialog&)> check;
    };
    const Case cases[] = {
        {"environment", Command::Environment,
         [](DialogCommandsTest& t) {
             // Setting waitSeconds to zero checks that a zero value is still written to the INI,
             // not dropped.
             t.commandDialogs.editSettings = [](CAppSettings& s) {
                 s.timeoutSeconds = 77;
                 s.waitSeconds = 0;
             };
         },
         [](DialogCommandsTest& t, CMainDialog&) {
             EXPECT_EQ(t.settings.timeoutSeconds, 77);
             EXPECT_EQ(t.Ini("TMOSEC"), "77");
             EXPECT_EQ(t.Ini("WAITSEC"), "0");
         }},
        {"environment cancelled", Command::Environment, nullptr,
         [](DialogCommandsTest& t, CMainDialog&) {
             // 30 is the timeout of the freshly reset settings. The INI was removed before the
             // case, so "(none)" shows that a cancel writes nothing.
             EXPECT_EQ(t.settings.timeoutSeconds, 30);
             EXPECT_EQ(t.Ini("TMOSEC"), "(none)");
         }},
        {"proxy", Command::ProxySettings,
         [](DialogCommandsTest& t) {
             t.commandDialogs.editSettings = [](CAppSettings& s) {
                 s.envFlags |= EnvUseProxy;
                 s.proxyName = "proxy.example.jp";
             };
         },
         [](DialogCommandsTest& t, CMainDialog&) {
             EXPECT_TRUE(t.settings.Has(EnvUseProxy));
             EXPECT_EQ(t.Ini("PROXYNAME"), "proxy.example.jp");
         }},
        {"file move", Command::FileMoveSettings,
         [](DialogCommandsTest& t) {
             t.commandDialogs.editSettings = [](CAppSettings& s) { s.moveFolder = "/m"; };
         },
         [](DialogCommandsTest& t, CMainDialog&) { EXPECT_EQ(t.Ini("MOVEDIR"), "/m"); }},
        {"condition select", Command::ConditionEdit,
         [](DialogCommandsTest& t) {
             // Contains "3.jpg" with Select replaces the 0 and 1 selection with row 2 alone and
             // leaves the rows as they were.
             t.commandDialogs.condition = ConditionEditValues{
                 "3.jpg", ConditionEditValues::Contains, ConditionEditValues::Select};
         },
         [&start](DialogCommandsTest& t, CMainDialog& w) {
             EXPECT_EQ(w.Selection(), RowSelection{2});
             EXPECT_EQ(t.Urls(), start);
         }},
        {"condition delete", Command::ConditionEdit,
         [](DialogCommandsTest& t) {
             // Lacks with Delete removes every row that does not contain the text, so only b's row
             // stays, and the deletion can be undone.
             t.commandDialogs.condition = ConditionEditValues{
                 "http://b/", ConditionEditValues::Lacks, ConditionEditValues::Delete};
         },
         [](DialogCommandsTest& t, CMainDialog& w) {
             EXPECT_EQ(t.Urls(), Strings{"http://b/2.jpg"});
             EXPECT_TRUE(w.List().CanUndo());
         }},
        {"referer", Command::SetReferer,
         [](DialogCommandsTest& t) { t.commandDialogs.referer = "http://r/top.html"; },
         [](DialogCommandsTest& t, CMainDialog& w) {
             // The referer dialog gets the clipboard text whole, newline included. The referer
             // goes only to the selected rows 0 and 1, and the failed row 1 is set to Retry.
             // Unselected row 2 keeps its own referer.
             EXPECT_EQ(t.commandDialogs.clipboardSeen, "http://clip/board.jpg\nmore");
             EXPECT_EQ(w.List().Text(0, UrlColumn::Referer), "http://r/top.html");
             EXPECT_EQ(w.List().Text(1, UrlColumn::Referer), "http://r/top.html");
             EXPECT_EQ(w.List().GetState(1), UrlState::Retry);
             EXPECT_NE(w.List().Text(2, UrlColumn::Referer), "http://r/top.html");
         }},
        {"create", Command::CreateUrls,
         [](DialogCommandsTest& t) {
             // The ftp URL is absent from the expected rows, so only the http ones are appended.
             // From 3 and to 1 are kept in the session exactly as typed, not swapped into order.
             t.commandDialogs.createdUrls = {"http://g/p1.jpg", "ftp://g/p2.jpg",
                                             "http://g/p3.jpg"};
             t.commandDialogs.editGenerator = [](UrlGeneratorMemory& g) {
                 g.from = 3;
                 g.to = 1;
                 g.digits = 1;
             };
         },
         [&start](DialogCommandsTest& t, CMainDialog&) {
             Strings expected = start;
             expected.push_back("http://g/p1.jpg");
             expected.push_back("http://g/p3.jpg");
             EXPECT_EQ(t.Urls(), expected);
             EXPECT_EQ(t.session.generator.from, 3);
             EXPECT_EQ(t.session.generator.to, 1);
             EXPECT_EQ(t.session.generator.digits, 1);
             EXPECT_EQ(t.commandDialogs.clipboardSeen, "http://clip/board.jpg\nmore");
             // URL creation must be handed a prober for checking ranges.
             EXPECT_NE(t.commandDialogs.proberSeen, nullptr);
         }},
        {"load", Command::FileLoad,
         [](DialogCommandsTest& t) {
             // The loaded file's one CRLF-ended line is appended after the three existing rows.
             t.commandDialogs.filesToLoad = {t.work.Write("more.txt", "http://m/1.jpg\r\n")};
         },
         [&start](DialogCommandsTest& t, CMainDialog&) {
             Strings expected = start;
             expected.push_back("http://m/1.jpg");
             EXPECT_EQ(t.Urls(), expected);
         }},
        {"load unreadable", Command::FileLoad,
         [](DialogCommandsTest& t) { t.commandDialogs.filesToLoad = {t.work.File("none.txt")}; },
         [&start](DialogCommandsTest& t, CMainDialog&) {
             // A file that does not exist leaves the rows alone and gives exactly one message.
             EXPECT_EQ(t.Urls(), start);
             EXPECT_EQ(t.prompts.messages, Strings{kListLoadFailed});
         }},
        {"save", Command::FileSave,
         [](DialogCommandsTest& t) { t.commandDialogs.fileToSave = t.work.File("URL01.dlu"); },
         [](DialogCommandsTest& t, CMainDialog& w) {
             // The saved file holds exactly the bytes that ListFormatText makes from the list.
             EXPECT_EQ(test::ReadBytes(t.work.File("URL01.dlu")), ListFormatText(w.List()));
         }},
        {"save unwritable", Command::FileSave,
         [](DialogCommandsTest& t) { t.commandDialogs.fileToSave = t.work.File("no/URL01.dlu"); },
         [](DialogCommandsTest& t, CMainDialog&) {
             // The missing folder "no" makes the write fail. The message puts the file and the
             // reason on their own CRLF lines after the fixed text.
             EXPECT_EQ(t.prompts.messages,
                       Strings{std::string(kListSaveFailed) +
                               "\r\nファイル: " + t.work.File("no/URL01.dlu") +
                               "\r\n理由: フォルダまたはファイルが見つかりません"});
         }},
        {"delete saved files", Command::DeleteSavedFiles,
         [](DialogCommandsTest& t) { t.prompts.answers = {true}; },
         [](DialogCommandsTest& t, CMainDialog& w) {
             // Only the selected rows have their files deleted. Row 0's 1.jpg goes and its File
             // column is emptied, while row 2 is not selected and keeps 3.jpg. Row 1 has no file.
             EXPECT_FALSE(std::filesystem::exists(t.storage.File("1.jpg")));
             EXPECT_EQ(w.List().Text(0, UrlColumn::File), "");
             EXPECT_TRUE(std::filesystem::exists(t.storage.File("3.jpg")));
             EXPECT_EQ(t.prompts.questions, Strings{kAskDeleteSavedFiles});
             EXPECT_EQ(t.prompts.messages, Strings{kDeleteSavedFilesDone});
         }},
        {"delete saved files declined", Command::DeleteSavedFiles, nullptr,
         [](DialogCommandsTest& t, CMainDialog& w) {
             // No answers are scripted, so the question gets No and nothing is deleted or
             // reported.
             EXPECT_TRUE(std::filesystem::exists(t.storage.File("1.jpg")));
             EXPECT_NE(w.List().Text(0, UrlColumn::File), "");
             EXPECT_TRUE(t.prompts.messages.empty());
         }},
        {"remove empty folders", Command::RemoveEmptyFolders,
         [](DialogCommandsTest& t) { t.prompts.answers = {true}; },
         [](DialogCommandsTest& t, CMainDialog&) {
             // The sweep is given the storage folder itself, after a single question built by
             // EmptyFolderRemovalQuestion is answered Yes.
             EXPECT_EQ(t.sweptFolders, Strings{t.storage.path()});
             EXPECT_EQ(t.prompts.questions, Strings{EmptyFolderRemovalQuestion(t.storage.path())});
             EXPECT_EQ(t.prompts.messages, Strings{kFoldersTidied});
         }},
        {"remove empty folders without a folder", Command::RemoveEmptyFolders,
         [](DialogCommandsTest& t) { t.settings.storageFolder.clear(); },
         [](DialogCommandsTest& t, CMainDialog&) {
             // With no storage folder set, the guard refuses before any question is asked or any
             // folder is swept.
             EXPECT_TRUE(t.sweptFolders.empty());
             EXPECT_TRUE(t.prompts.questions.empty());
             EXPECT_EQ(t.prompts.messages, Strings{kNoStorageFolderSet});
         }},
        {"explore", Command::Explore, nullptr,
         [](DialogCommandsTest& t, CMainDialog&) {
             EXPECT_EQ(t.commandDialogs.opened, Strings{t.storage.path()});
         }},
        {"help", Command::HelpContents, nullptr,
         [](DialogCommandsTest& t, CMainDialog&) {
             EXPECT_EQ(t.commandDialogs.opened, Strings{t.work.File("zedireva.htm")});
         }},
        {"explore without a program to open it", Command::Explore,
         [](DialogCommandsTest& t) { t.commandDialogs.openFails = true; },
         [](DialogCommandsTest& t, CMainDialog&) {
             // A failed open is reported through FolderNotOpenedMessage rather than passing
             // silently.
             EXPECT_EQ(t.prompts.messages, Strings{FolderNotOpenedMessage(t.storage.path())});
         }},
        {"help without a browser says where the page is", Command::HelpContents,
         [](DialogCommandsTest& t) { t.commandDialogs.openFails = true; },
         [](DialogCommandsTest& t, CMainDialog&) {
             EXPECT_EQ(t.prompts.messages,
                       Strings{HelpNotOpenedMessage(t.work.File("zedireva.htm"))});
             // The message must also name the page's path, so the user can open it by hand.
             EXPECT_NE(t.prompts.messages.front().find(t.work.File("zedireva.htm")),
                       std::string::npos);
         }},
        {"about", Command::About, nullptr,
         [](DialogCommandsTest& t, CMainDialog&) {
             EXPECT_EQ(t.commandDialogs.calls, Strings{"about"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts clean: both INI files are removed, and the settings, session, fakes and
        // swept folders are reset before the window opens.
        std::filesystem::remove(work.File("KUREN.INI"));
        std::filesystem::remove(work.File("KURENURL.INI"));
        settings = CAppSettings{};
        // The storage folder points at the test's own folder, so the saved-file and sweep cases
        // stay inside it.
        settings.storageFolder = storage.path();
        settings.envFlags |= EnvNoAutoShuffle;
        session = CSessionState{};
        commandDialogs = test::FakeCommandDialogs{};
        prompts = test::FakePrompts{};
        sweptFolders.clear();
        // Open comes after the resets, so the new window reads the fresh settings.
        Open();
        AddRows(start);
        // A failed row 1, plus rows 0 and 2 owning real files in storage, gives the referer and
        // delete cases rows to tell apart.
        dialog->List().SetState(1, UrlState::Failed);
        dialog->List().SetText(0, UrlColumn::File, storage.Write("1.jpg", "one"));
        dialog->List().SetText(2, UrlColumn::File, storage.Write("3.jpg", "three"));
        dialog->Select({0, 1});
        // A two-line clipboard shows whether the dialogs receive the text unchanged.
        QGuiApplication::clipboard()->setText("http://clip/board.jpg\nmore");
        if (c.arrange) {
            c.arrange(*this);
        }
        dialog->ExecuteCommand(c.command);
        c.check(*this, *dialog);
        // The window is closed and dropped, so the next case opens a fresh one.
        dialog->CloseForTermination();
        dialog.reset();
    }
}

// With no rows there is nothing to write, so not even the file dialog is opened.
TEST_F(DialogCommandsTest, SaveWithAnEmptyListAsksNothing) {
    CMainDialog& w = Open();
    w.ExecuteCommand(Command::FileSave);
    EXPECT_TRUE(commandDialogs.calls.empty());
}

TEST_F(DialogCommandsTest, HelpPageFromTheFinderOfTheApplication) {
    MainDialogContext context = Context();
    context.findHelpPage = [] { return std::string("/usr/share/kuren/zedireva.htm"); };
    // The window is built from a changed context instead of through Open, so the context's finder
    // decides where the help page is.
    dialog = std::make_unique<CMainDialog>(std::move(context));
    dialog->Open();
    dialog->ExecuteCommand(Command::HelpContents);
    EXPECT_EQ(commandDialogs.opened, Strings{"/usr/share/kuren/zedireva.htm"});
}

TEST_F(DialogCommandsTest, HelpPageThatIsNowhereIsSaid) {
    MainDialogContext context = Context();
    // An empty path from the finder means there is no page: nothing is opened and kHelpPageMissing
    // is shown.
    context.findHelpPage = [] { return std::string(); };
    dialog = std::make_unique<CMainDialog>(std::move(context));
    dialog->Open();
    dialog->ExecuteCommand(Command::HelpContents);
    EXPECT_TRUE(commandDialogs.opened.empty());
    EXPECT_EQ(prompts.messages, Strings{kHelpPageMissing});
}

// The desktop's opener is started and watched: its failure reaches the caller, its success does
// not.
TEST(DesktopOpenerTest, AnOpenerThatFailsIsReported) {
    test::TempFolder bin;
    const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    for (int code : {3, 0}) {
        SCOPED_TRACE(code);
        // The script writes its first argument to "asked" beside itself, then exits with the code
        // under test, 3 and then 0.
        const std::string script =
            bin.Write("xdg-open", "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/asked\"\nexit " +
                                      std::to_string(code) + "\n");
        // owner_all makes the script executable.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // Removing the previous round's "asked" makes the check below read this round's write.
        std::filesystem::remove(bin.File("asked"));
        ::setenv("PATH", (bin.path() + ":" + savedPath).c_str(), 1);
        QWidget parent;
        // The real command dialogs are made with a parent widget, so the opener's watcher can be
        // found among its children.
        std::unique_ptr<ICommandDialogs> dialogs = MakeCommandDialogs(&parent);
        int failures = 0;
        // PATH is restored right after this call, so the test counts on the opener having been
        // found during it.
        dialogs->OpenInDesktop("/no/such/page.htm", [&failures] { ++failures; });
        ::setenv("PATH", savedPath.c_str(), 1);
        // The watcher goes once the opener has ended and its end was judged.
        QPointer<QProcess> watched = parent.findChild<QProcess*>();
        // The watcher is a QProcess child of the parent. QPointer turns null once it is deleted,
        // which marks that the exit was judged. After that, exit 3 has called onFailure once and
        // exit 0 not at all.
        ASSERT_FALSE(watched.isNull());
        ASSERT_TRUE(test::WaitUntil([&] { return watched.isNull(); }));
        EXPECT_EQ(test::ReadBytes(bin.File("asked")), "/no/such/page.htm\n");
        EXPECT_EQ(failures, code != 0 ? 1 : 0);
    }
}

// While a run is on, the commands that change the settings or the rows open nothing; the
// others still work.
TEST_F(DialogCommandsTest, RefusedWhileBusyAndWhatStillWorks) {
    // The reply is held after two of its four body bytes, so the download stays running and the
    // window stays busy until ReleaseHolds.
    test::TestServer server;
    server.Route(
        "/held.bin",
        test::Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhe").Hold().Send("ld"));
    CMainDialog& w = Open();
    AddRows({server.Url("/held.bin"), "http://a/1.jpg"});
    w.List().SetState(1, UrlState::Failed);
    w.List().SetText(1, UrlColumn::Status, "ｴﾗｰ(404)");
    w.ExecuteCommand(Command::DownloadStart);
    ASSERT_TRUE(w.Busy());
    // Every fake is given an answer that would change the settings, rows or files, so any dialog
    // opened while busy would show up in the checks below.
    commandDialogs.editSettings = [](CAppSettings& s) { s.timeoutSeconds = 5; };
    commandDialogs.condition = ConditionEditValues{"a", 0, 0};
    commandDialogs.createdUrls = {"http://g/1.jpg"};
    commandDialogs.filesToLoad = {work.Write("l.txt", "http://l/1.jpg\r\n")};
    commandDialogs.fileToSave = work.File("s.dlu");
    commandDialogs.referer = "http://r/";
    prompts.answers = {true, true, true};
    w.Select({1});
    const Strings before = Urls();
    for (Command command :
         {Command::Environment, Command::ProxySettings, Command::FileMoveSettings,
          Command::ConditionEdit, Command::CreateUrls, Command::FileLoad, Command::FileSave,
          Command::DeleteSavedFiles, Command::RemoveEmptyFolders}) {
        SCOPED_TRACE(FindCommand(command)->caption);
        w.ExecuteCommand(command);
        // A refused command opens no dialog and asks nothing, and leaves the rows and the
        // 30-second timeout as they were.
        EXPECT_TRUE(commandDialogs.calls.empty());
        EXPECT_TRUE(prompts.questions.empty());
        EXPECT_EQ(Urls(), before);
        EXPECT_EQ(settings.timeoutSeconds, 30);
    }
    // The save dialog would have named s.dlu, so its absence shows that FileSave wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(work.File("s.dlu")));

    for (Command command :
         {Command::SetReferer, Command::Explore, Command::HelpContents, Command::About}) {
        w.ExecuteCommand(command);
    }
    // Referer, explore, help and about still run while busy, each calling its dialog once, in that
    // order.
    EXPECT_EQ(commandDialogs.calls, (Strings{"referer", "open", "open", "about"}));
    EXPECT_EQ(w.List().Text(1, UrlColumn::Referer), "http://r/");
    EXPECT_EQ(w.List().GetState(1), UrlState::Retry) << "a failed row is tried again";
    EXPECT_EQ(Urls(), before);
    EXPECT_TRUE(w.Busy());
    settings.konjouCount = 0;
    // Releasing the held reply lets the run end, so the test finishes idle.
    server.ReleaseHolds();
    ASSERT_TRUE(WaitIdle());
}

}  // namespace
}  // namespace kuren
