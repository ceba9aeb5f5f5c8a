#include "mainwindow/main_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <utility>

#include "main_dialog_fixture.h"
#include "mainwindow/command_table.h"
#include "mainwindow/round_button.h"
#include "mainwindow/url_list_model.h"
#include "mainwindow/url_list_view.h"
#include "platform/ini_file.h"

namespace kuren {
namespace {

using Strings = std::vector<std::string>;

// A menu as text: items by id ("32780"), "-" for a separator, "[title" ... "]" for a popup.
void Describe(const QMenu* menu, Strings& out) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out.push_back("-");
        } else if (action->menu()) {
            out.push_back("[" + action->text().toStdString());
            Describe(action->menu(), out);
            out.push_back("]");
        } else {
            out.push_back(std::to_string(action->data().toInt()));
        }
    }
}

Strings DescribeBar(QMenuBar* bar) {
    Strings out;
    for (QAction* action : bar->actions()) {
        out.push_back("[" + action->text().toStdString());
        Describe(action->menu(), out);
        out.push_back("]");
    }
    return out;
}

// clang-format off
// The parts both menu forms share.
const Strings kFileMenu = {
    "[ﾌｧｲﾙ(&F)", "32780", "32779", "-", "32809", "32812", "[ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ(&W)", "32818", "]",
    "-", "32791", "32792", "-", "1", "]"};
const Strings kTemporaryMenu = {
    "[一時設定(&M)", "[完了時の処理(&E)", "32841", "32842", "32843", "]",
    "[URLﾘｽﾄの自動保存(&A)", "32787", "32788", "]", "]"};
const Strings kHelpMenu = {"[ﾍﾙﾌﾟ(&H)", "32793", "-", "32794", "]"};
// clang-format on

Strings Join(std::initializer_list<Strings> parts) {
    Strings all;
    for (const Strings& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class MainWindowTest : public test::MainDialogTest {};

TEST_F(MainWindowTest, IdleMenuHasEveryItemInOrder) {
    CMainDialog& w = Open();
    // clang-format off
    Strings expected = Join({kFileMenu,
        {"[編集(&E)", "32776", "-", "32774", "32777", "32772", "32778", "-", "32821", "-",
         "32808", "]",
         "[URL(&U)", "32813", "-", "32790", "-", "32782", "32810", "32811", "-",
         "[ﾀﾞｳﾝﾛｰﾄﾞの有効/無効(&F)", "32803", "32801", "]", "]"},
        kTemporaryMenu,
        {"[設定(&T)", "[同時接続数(&N)", "32861", "32862", "32863", "32864", "32865", "]",
         "[根性ﾙｰﾌﾟ回数(&K)", "32870", "32871", "32872", "32873", "32874", "32875", "]", "-",
         "32822", "-", "32795", "32784", "32823", "32799", "]"},
        kHelpMenu});
    // clang-format on
    EXPECT_EQ(DescribeBar(w.menuBar()), expected);

    CCommandSet& c = w.Commands();
    EXPECT_EQ(c.Action(ID_PASTE)->text().toStdString(), "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから追加(&P)\tCtrl+V ");
    EXPECT_EQ(c.Action(ID_EXTRACT_MANUAL)->text().toStdString(), "抽出手動実行・履歴...(H)");
    EXPECT_FALSE(c.Action(ID_DOWNLOAD_STOP)->isEnabled());
    EXPECT_FALSE(c.Action(ID_UNDO_DELETE)->isEnabled());
    EXPECT_TRUE(c.Action(ID_DOWNLOAD_START)->isEnabled());
    // Marks from the settings: three connections, one konjou pass, nothing on completion,
    // autosave on.
    for (int id :
         {ID_CONNECTIONS_1 + 2, ID_KONJOU_0 + 1, int(ID_COMPLETION_NOTHING), int(ID_AUTOSAVE_ON)}) {
        EXPECT_TRUE(c.Action(id)->isChecked()) << id;
    }
    for (int id : {int(ID_CONNECTIONS_1), int(ID_KONJOU_0), int(ID_COMPLETION_SHUT_DOWN),
                   int(ID_AUTOSAVE_OFF), int(ID_TOP_MOST)}) {
        EXPECT_FALSE(c.Action(id)->isChecked()) << id;
    }

    Strings context;
    Describe(c.ContextMenu(), context);
    EXPECT_EQ(context,
              (Strings{"32774", "32777", "32772", "32778", "-", "[ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ(&W)", "32818", "]",
                       "-", "32811", "-", "[ﾀﾞｳﾝﾛｰﾄﾞの有効/無効(&F)", "32803", "32801", "]"}));
}

TEST_F(MainWindowTest, BusyMenuAndItsGrayedItems) {
    CMainDialog& w = Open();
    w.Commands().ShowMenus(w.menuBar(), true);
    // clang-format off
    Strings expected = Join({kFileMenu, kTemporaryMenu,
        {"[設定(T)", "[根性ﾙｰﾌﾟ回数(&K)", "32870", "32871", "32872", "32873", "32874", "32875",
         "]", "-", "32822", "]",
         "[ｳｨﾝﾄﾞｳ(&W)", "32824", "]"},
        kHelpMenu});
    // clang-format on
    EXPECT_EQ(DescribeBar(w.menuBar()), expected);
    for (int id : {ID_FILE_LOAD, ID_FILE_SAVE, ID_REMOVE_EMPTY_FOLDERS, ID_DELETE_SAVED_FILES,
                   ID_DOWNLOAD_START, ID_OK, ID_ABOUT}) {
        EXPECT_FALSE(w.Commands().Action(id)->isEnabled()) << id;
    }
    for (int id : {ID_DOWNLOAD_STOP, ID_EXPLORE, ID_KONJOU_0, ID_TOP_MOST, ID_SHOW_DOWNLOAD_WINDOW,
                   ID_HELP_CONTENTS, ID_COPY}) {
        EXPECT_TRUE(w.Commands().Action(id)->isEnabled()) << id;
    }
    w.Commands().ShowMenus(w.menuBar(), false);
}

TEST_F(MainWindowTest, AcceleratorsAreTheShortcutsOfTheSharedActions) {
    CMainDialog& w = Open();
    for (const auto& [keys, id] : AcceleratorTable()) {
        QAction* action = w.Commands().Action(id);
        EXPECT_TRUE(action->shortcuts().contains(QKeySequence(QString::fromLatin1(keys)))) << keys;
        EXPECT_TRUE(w.actions().contains(action)) << "works in either menu form";
    }
    // Real key presses.
    AddRows({"http://a/1.jpg", "http://a/2.jpg", "http://a/3.jpg"});
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.View().setFocus();
    QTest::keyClick(&w.View(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.Selection(), (RowSelection{0, 1, 2}));
    QTest::keyClick(&w.View(), Qt::Key_Delete);
    EXPECT_EQ(w.List().RowCount(), 0);
    QTest::keyClick(&w.View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.List().RowCount(), 3);
}

TEST_F(MainWindowTest, EnterAndEscapeNeverEndTheProgram) {
    CMainDialog& w = Open();
    AddRows({"http://a/1.jpg"});
    for (QWidget* target : {static_cast<QWidget*>(&w), static_cast<QWidget*>(&w.View())}) {
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
        QTest::keyClick(target, Qt::Key_Escape);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.List().RowCount(), 1);
    EXPECT_TRUE(prompts.questions.empty());
}

// One command from idle: what it does to a list of four rows (two done).
struct CommandCase {
    int id;
    RowSelection selection;
    Strings urls;  // the list afterwards
    std::function<void(CMainDialog&)> check;
};

TEST_F(MainWindowTest, EachCommandsMainPath) {
    const Strings start = {"http://a/1.jpg", "http://b/2.jpg", "http://a/1.jpg", "http://c/3.jpg"};
    const std::vector<CommandCase> cases = {
        {ID_DELETE,
         {1, 3},
         {"http://a/1.jpg", "http://a/1.jpg"},
         [](CMainDialog& w) { EXPECT_TRUE(w.Commands().Action(ID_UNDO_DELETE)->isEnabled()); }},
        {ID_CLEAR_ALL, {}, {}, nullptr},
        {ID_REMOVE_DUPLICATES, {}, {"http://a/1.jpg", "http://b/2.jpg", "http://c/3.jpg"}, nullptr},
        {ID_SELECT_ALL,
         {},
         start,
         [](CMainDialog& w) {
             EXPECT_EQ(w.Selection(), (RowSelection{0, 1, 2, 3}));
         }},
        {ID_DISABLE_ROWS,
         {0, 2},
         start,
         [](CMainDialog& w) {
             EXPECT_EQ(w.List().GetState(0), StateDisabled);
             EXPECT_EQ(w.List().GetState(1), StateDone);
             EXPECT_EQ(w.List().GetState(2), StateDisabled);
         }},
        {ID_ENABLE_ROWS,
         {1},
         start,
         [](CMainDialog& w) { EXPECT_EQ(w.List().GetState(1), StateNew); }},
        // Rows to download first, alternating between hosts; the done row last.
        {ID_SHUFFLE_SORT,
         {},
         {"http://a/1.jpg", "http://c/3.jpg", "http://a/1.jpg", "http://b/2.jpg"},
         nullptr},
        {ID_COPY,
         {1, 3},
         start,
         [](CMainDialog&) {
             EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                       "http://b/2.jpg\r\nhttp://c/3.jpg\r\n");
         }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.id);
        std::filesystem::remove(work.File("KURENURL.INI"));
        Open();
        AddRows(start);
        dialog->List().SetState(1, StateDone);
        dialog->Select(c.selection);
        dialog->ExecuteCommand(c.id);
        EXPECT_EQ(Urls(), c.urls);
        if (c.check) {
            c.check(*dialog);
        }
        EXPECT_TRUE(prompts.messages.empty());
        dialog.reset();
    }
}

TEST_F(MainWindowTest, PasteButtonAndUndoOfTheLastDeletion) {
    CMainDialog& w = Open();
    QGuiApplication::clipboard()->setText("see http://a/1.jpg\nhttp://b/2.jpg");
    QTest::mouseClick(&w.ClipboardButton(), Qt::LeftButton, {},
                      w.ClipboardButton().rect().center());
    EXPECT_EQ(Urls(), (Strings{"http://a/1.jpg", "http://b/2.jpg"}));
    w.ExecuteCommand(ID_PASTE);  // duplicates are kept
    EXPECT_EQ(w.List().RowCount(), 4);
    w.ExecuteCommand(ID_REMOVE_DUPLICATES);
    EXPECT_EQ(w.List().RowCount(), 2);
    w.ExecuteCommand(ID_UNDO_DELETE);
    EXPECT_EQ(w.List().RowCount(), 4);
    EXPECT_FALSE(w.Commands().Action(ID_UNDO_DELETE)->isEnabled());
}

TEST_F(MainWindowTest, SettingCommandsSetMarksAndSaveWhatLasts) {
    CMainDialog& w = Open();
    std::string ini = work.File("KUREN.INI");
    w.Commands().Action(ID_CONNECTIONS_5)->trigger();
    EXPECT_EQ(settings.connectionCount, 5);
    EXPECT_EQ(IniGetInt(ini, "ENV", "CONNUM", 0), 5);
    EXPECT_TRUE(w.Commands().Action(ID_CONNECTIONS_5)->isChecked());
    EXPECT_FALSE(w.Commands().Action(ID_CONNECTIONS_1 + 2)->isChecked());

    w.Commands().Action(ID_KONJOU_0 + 4)->trigger();
    EXPECT_EQ(settings.konjouCount, 4);
    EXPECT_EQ(IniGetInt(ini, "ENV", "KONJOU", 0), 4);

    // Each completion item chooses its action, and the marks show the choice.
    const std::pair<int, CompletionAction> completions[] = {
        {ID_COMPLETION_SHUT_DOWN, CompletionAction::HangUpAndShutDown},
        {ID_COMPLETION_NOTHING, CompletionAction::Nothing},
        {ID_COMPLETION_HANG_UP, CompletionAction::HangUp},
    };
    for (const auto& [id, action] : completions) {
        SCOPED_TRACE(id);
        w.Commands().Action(id)->trigger();
        EXPECT_EQ(session.completionAction, action);
        for (const auto& [other, unused] : completions) {
            EXPECT_EQ(w.Commands().Action(other)->isChecked(), other == id) << other;
        }
    }
    w.Commands().Action(ID_AUTOSAVE_OFF)->trigger();
    EXPECT_FALSE(session.autosaveList);
    EXPECT_TRUE(w.Commands().Action(ID_AUTOSAVE_OFF)->isChecked());
    EXPECT_FALSE(w.Commands().Action(ID_AUTOSAVE_ON)->isChecked());

    w.Commands().Action(ID_TOP_MOST)->trigger();
    EXPECT_TRUE(settings.Has(EnvTopMost));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(IniGetInt(ini, "ENV", "ENVFLAG", 0) & EnvTopMost, EnvTopMost);
    EXPECT_TRUE(w.isVisible());
    w.Commands().Action(ID_TOP_MOST)->trigger();
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(MainWindowTest, RunCommandsAreInertWhileIdle) {
    CMainDialog& w = Open();
    AddRows({"http://a/1.jpg", "http://b/2.jpg"});
    w.Select({0});
    for (int id : {ID_DOWNLOAD_STOP, ID_SHOW_DOWNLOAD_WINDOW}) {
        w.ExecuteCommand(id);
    }
    EXPECT_EQ(Urls(), (Strings{"http://a/1.jpg", "http://b/2.jpg"}));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, ExtractionDialogInItsModes) {
    CMainDialog& w = Open();
    w.ExecuteCommand(ID_EXTRACT_OPTIONS);
    w.ExecuteCommand(ID_EXTRACT_MANUAL);
    ASSERT_EQ(prompts.extractCalls.size(), 2u);
    EXPECT_EQ(prompts.extractCalls[0].first, ExtractDialogUse::SettingsOnly);
    EXPECT_EQ(prompts.extractCalls[1].first, ExtractDialogUse::Manual);
    EXPECT_FALSE(w.Busy()) << "no URL came back, so no fetch";
}

TEST_F(MainWindowTest, DropsTextAndUrlListsShiftAddsAtOnce) {
    CMainDialog& w = Open();
    QWidget* target = w.View().viewport();
    auto drop = [&](QMimeData* data, Qt::KeyboardModifiers modifiers) {
        QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &enter);
        bool accepted = enter.isAccepted();
        QDropEvent dropped(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &dropped);
        QCoreApplication::processEvents();
        return accepted;
    };
    QMimeData list;
    list.setUrls({QUrl("http://a/1.jpg"), QUrl("http://b/2.jpg")});
    EXPECT_TRUE(drop(&list, Qt::ShiftModifier));
    EXPECT_EQ(Urls(), (Strings{"http://a/1.jpg", "http://b/2.jpg"}));
    EXPECT_TRUE(w.DropsAccepted());

    QMimeData text;
    text.setText("http://c/page.html");
    EXPECT_TRUE(drop(&text, Qt::NoModifier));
    ASSERT_EQ(prompts.extractCalls.size(), 1u);
    EXPECT_EQ(prompts.extractCalls[0].first, ExtractDialogUse::GivenUrl);
    EXPECT_EQ(prompts.extractCalls[0].second, "http://c/page.html");
    EXPECT_EQ(w.List().RowCount(), 2);

    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    EXPECT_FALSE(drop(&image, Qt::ShiftModifier));
}

TEST_F(MainWindowTest, ADropRemovesDoneRowsWhenSetAndTheyCannotBeRestored) {
    settings.envFlags2 |= Env2DropRemovesDone;
    CMainDialog& w = Open();
    AddRows({"http://a/1.jpg", "http://a/2.jpg"});
    w.List().SetState(0, StateDone);
    ASSERT_TRUE(w.DropText("http://b/3.jpg", true));
    EXPECT_FALSE(w.DropsAccepted()) << "until the follow-up has run";
    EXPECT_FALSE(w.DropText("http://b/4.jpg", true)) << "a second drop waits";
    test::WaitFor([&] { return w.DropsAccepted(); });
    EXPECT_EQ(Urls(), (Strings{"http://a/2.jpg", "http://b/3.jpg"}));
    EXPECT_FALSE(w.List().CanUndo());
}

TEST_F(MainWindowTest, PlacementAndColumnWidthsAreKeptInTheSettingsFile) {
    std::string ini = work.File("KUREN.INI");
    IniWriteString(ini, "WINDOW", "LISTCOL3", "123");
    QRect placed;
    {
        CMainDialog& w = Open();
        EXPECT_EQ(w.View().header()->sectionSize(3), 123);
        EXPECT_EQ(w.View().header()->sectionSize(5), 20);
        EXPECT_EQ(w.minimumSize(), w.size()) << "the template size is the smallest";
        EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
        w.setGeometry(40, 50, w.width() + 100, w.height() + 60);
        w.View().header()->resizeSection(0, 77);
        placed = w.geometry();
        w.close();
        dialog.reset();
    }
    EXPECT_EQ(IniGetInt(ini, "WINDOW", "LISTCOL0", 0), 77);
    EXPECT_EQ(IniGetInt(ini, "WINDOW", "LEFT", 0), placed.left());
    EXPECT_EQ(IniGetInt(ini, "WINDOW", "RIGHT", 0), placed.left() + placed.width());
    CMainDialog& again = Open();
    EXPECT_EQ(again.size(), placed.size());
    // The list fills the space between the strip and the buttons; the exit button sits right.
    EXPECT_EQ(again.ExitButton().geometry().right(), again.centralWidget()->width() - 1);
    EXPECT_EQ(again.View().geometry().bottom() + 1,
              again.centralWidget()->height() - again.ExitButton().height() - 1);
}

TEST_F(MainWindowTest, HeaderClickSortsThroughTheStoreAlternatingDirection) {
    CMainDialog& w = Open();
    AddRows({"http://b/2.jpg", "http://a/1.jpg", "http://c/3.jpg"});
    QHeaderView* header = w.View().header();
    int x = header->sectionViewportPosition(ColUrl) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(Urls(), (Strings{"http://a/1.jpg", "http://b/2.jpg", "http://c/3.jpg"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(Urls(), (Strings{"http://c/3.jpg", "http://b/2.jpg", "http://a/1.jpg"}));
}

TEST_F(MainWindowTest, StartsWithAutosaveThenHandoversThenCommandLine) {
    work.Write("KURENURL.INI", "");
    handoverTexts = {"from a second start: http://h/text.jpg"};
    handoverUrls = {"http://h/waiting.jpg", "http://h/saved.jpg"};
    session.handoverText = "http://h/cmd-text.jpg";
    session.handoverUrls = {"http://h/cmd.jpg", "http://h/waiting.jpg"};
    CMainDialog& w = Open();
    EXPECT_EQ(Urls(), (Strings{"http://h/text.jpg", "http://h/waiting.jpg", "http://h/saved.jpg",
                               "http://h/cmd-text.jpg", "http://h/cmd.jpg"}));
    EXPECT_TRUE(session.handoverUrls.empty());
    EXPECT_TRUE(session.handoverText.empty());
    EXPECT_EQ(w.windowTitle().toStdString(), "ｸﾚﾝ");
    EXPECT_EQ(w.StatusText().toStdString(), kDropHintText);
    EXPECT_EQ(IniGetInt(work.File("KUREN.INI"), "APPLICATION", "WND", 0),
              static_cast<int>(::getpid()));
}

}  // namespace
}  // namespace kuren
