// What the main window says when the list or the settings cannot be read or written.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <filesystem>

#include "dialogs/file_notices.h"
#include "dialogs/window_texts.h"
#include "main_dialog_fixture.h"
#include "mainwindow/command_table.h"
#include "platform/ini_file.h"
#include "urllist/list_autosave.h"

namespace kuren {
namespace {

using Strings = std::vector<std::string>;

// Two rows that read, and one record between them without a URL.
const std::string kTorn =
    "[ALL]\r\nURLNUM=3\r\n[URL]\r\nSTATUS=-\r\nURL=http://h/1.jpg\r\n[URL]\r\nSTATUS=-\r\n"
    "[URL]\r\nURL=http://h/3.jpg\r\n";

class ListSavingTest : public test::MainDialogTest {
  protected:
    std::string ListPath() const { return work.File("KURENURL.INI"); }
    Strings Copies() const {
        Strings names;
        for (const std::string& name : work.Names()) {
            if (name.rfind("KURENURL.INI.bak-", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }
    std::string Status() const { return dialog->StatusText().toStdString(); }
    void Reopen() {
        dialog->close();
        dialog.reset();
        Open();
    }
};

TEST_F(ListSavingTest, IncompleteListIsCopiedAsideAndSaid) {
    work.Write("KURENURL.INI", kTorn);
    struct stat st {};
    ASSERT_EQ(::stat(ListPath().c_str(), &st), 0);
    const std::string copy = ListBackupName("KURENURL.INI", st.st_mtime);
    CMainDialog& w = Open();
    EXPECT_EQ(Urls(), (Strings{"http://h/1.jpg", "http://h/3.jpg"}));
    EXPECT_EQ(Status(), "KURENURL.INI の 1 件のURLを読み込めませんでした。元のファイルを " + copy +
                            " に残しました。");
    EXPECT_EQ(Copies(), Strings{copy});
    EXPECT_EQ(test::ReadBytes(work.File(copy)), kTorn);

    w.List().AddUrl("http://h/new.jpg");
    Reopen();
    EXPECT_EQ(Urls(), (Strings{"http://h/1.jpg", "http://h/3.jpg", "http://h/new.jpg"}));
    EXPECT_EQ(Status(), kDropHintText);
    EXPECT_EQ(Copies(), Strings{copy});
    EXPECT_EQ(test::ReadBytes(work.File(copy)), kTorn);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ListSavingTest, HandWrittenListLoadsWhole) {
    work.Write("KURENURL.INI", "[URL]\nurl=http://h/a.jpg\n\n[url]\nURL=http://h/b.jpg\n");
    Open();
    EXPECT_EQ(Urls(), (Strings{"http://h/a.jpg", "http://h/b.jpg"}));
    EXPECT_EQ(Status(), kDropHintText);
    Reopen();
    EXPECT_EQ(Urls(), (Strings{"http://h/a.jpg", "http://h/b.jpg"}));
    EXPECT_TRUE(Copies().empty());
}

// The autosave before each pass cannot write the list: one note in the status strip, there
// through both runs, and no box when the window closes, as the user has been told.
TEST_F(ListSavingTest, FailingAutosaveIsNotedOnce) {
    ASSERT_EQ(::mkdir(ListPath().c_str(), 0755), 0);  // stops the write as it stops root
    test::TestServer server;
    server.Serve("/a.bin", test::Resource::Generated(100));
    CMainDialog& w = Open();
    EXPECT_EQ(Status(), "KURENURL.INI を読み込めませんでした(同じ名前のフォルダがあります)。");
    AddRows({server.Url("/a.bin")});
    const std::string note = ListSaveFailedNote({ListPath(), EISDIR});
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        w.ExecuteCommand(Command::DownloadStart);
        ASSERT_TRUE(test::WaitFor([&] { return prompts.reports.size() == size_t(run) + 1; }));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Status(), std::string(kDropHintText) + "  " + note);
        w.List().SetState(0, UrlState::Retry);
    }
    EXPECT_TRUE(prompts.messages.empty());
    w.close();
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(std::filesystem::is_directory(ListPath()));
}

// Closing with a list that cannot be written says so once, unless nothing would be lost or the
// program is being ended from outside.
TEST_F(ListSavingTest, ClosingSaysWhenTheListIsLost) {
    struct Case {
        const char* name;
        Strings rows;
        bool terminated;
        bool told;
    } cases[] = {
        {"rows added", {"http://h/a.jpg"}, false, true},
        {"nothing to lose", {}, false, false},
        {"ended from outside", {"http://h/a.jpg"}, true, false},
    };
    ASSERT_EQ(::mkdir(ListPath().c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts = test::FakePrompts{};
        CMainDialog& w = Open();
        AddRows(c.rows);
        if (c.terminated) {
            w.CloseForTermination();
        } else {
            w.close();
        }
        EXPECT_EQ(prompts.messages,
                  c.told ? Strings{ListLostAtCloseText({ListPath(), EISDIR})} : Strings{});
        dialog.reset();
    }
    EXPECT_EQ(ListLostAtCloseText({ListPath(), EISDIR}),
              "URLﾘｽﾄを保存できませんでした。今回の変更は次の起動に残りません。\r\nファイル: " +
                  ListPath() + "\r\n理由: 同じ名前のフォルダがあります");
}

// A menu choice that cannot be saved is noted once; the note goes when a save works again.
TEST_F(ListSavingTest, FailingSettingsSaveFromTheMenuIsNotedOnce) {
    const std::string ini = work.File("KUREN.INI");
    CMainDialog& w = Open();
    ASSERT_TRUE(std::filesystem::remove(ini));
    ASSERT_EQ(::mkdir(ini.c_str(), 0755), 0);
    const std::string note = SettingsSaveFailedNote({ini, EISDIR});
    for (Command choice : {Command::Connections1, Command::Connections2}) {
        w.Commands().Action(choice)->trigger();
        EXPECT_EQ(Status(), std::string(kDropHintText) + "  " + note);
    }
    EXPECT_EQ(settings.connectionCount, 2);  // in effect for this session
    ASSERT_EQ(::rmdir(ini.c_str()), 0);
    w.Commands().Action(Command::Connections4)->trigger();
    EXPECT_EQ(Status(), kDropHintText);
    EXPECT_EQ(IniGetString(ini, "ENV", "CONNUM", ""), "4");
    EXPECT_TRUE(prompts.messages.empty());
}

// "保存" of a settings dialog saves from the dialog; when that fails nothing changes.
TEST_F(ListSavingTest, SettingsDialogThatCouldNotSaveChangesNothing) {
    const std::string ini = work.File("KUREN.INI");
    CMainDialog& w = Open();
    ASSERT_TRUE(std::filesystem::remove(ini));
    ASSERT_EQ(::mkdir(ini.c_str(), 0755), 0);
    commandDialogs.editSettings = [](CAppSettings& s) { s.timeoutSeconds = 77; };
    w.ExecuteCommand(Command::Environment);
    ASSERT_EQ(commandDialogs.saveResults.size(), 1u);
    EXPECT_EQ(commandDialogs.saveResults[0].error, EISDIR);
    EXPECT_EQ(commandDialogs.saveResults[0].path, ini);
    EXPECT_EQ(settings.timeoutSeconds, 30);
}

// A list file saved by the command names the file and the reason after the fixed text; list
// files loaded that miss records are named in the status strip.
TEST_F(ListSavingTest, ListFileCommandsNameTheFile) {
    CMainDialog& w = Open();
    AddRows({"http://h/a.jpg"});
    ASSERT_EQ(::mkdir(work.File("taken.dlu").c_str(), 0755), 0);
    commandDialogs.fileToSave = work.File("taken.dlu");
    w.ExecuteCommand(Command::FileSave);
    EXPECT_EQ(prompts.messages,
              Strings{"ファイル保存中にエラーが発生しました。\r\nファイル: " +
                      work.File("taken.dlu") + "\r\n理由: 同じ名前のフォルダがあります"});

    commandDialogs.filesToLoad = {work.Write("torn.dlu", kTorn)};
    w.ExecuteCommand(Command::FileLoad);
    EXPECT_EQ(Urls(), (Strings{"http://h/a.jpg", "http://h/1.jpg", "http://h/3.jpg"}));
    EXPECT_EQ(Status(), "torn.dlu の 1 件のURLを読み込めませんでした。");
}

}  // namespace
}  // namespace kuren
