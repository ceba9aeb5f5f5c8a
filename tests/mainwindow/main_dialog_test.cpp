/*
 * Tests the main window through its menus, keys, mouse, drops and settings file. Describe and
 * DescribeBar flatten a live menu into strings, and Menu and Join build the expected list from
 * commands and titles, so one EXPECT_EQ checks a whole menu's order. The tests cover the idle and
 * busy menu forms, mnemonics and accelerators, each list command on a four-row list, settings
 * commands and what they write to KUREN.INI, drops, window size and column widths, header sorting
 * and the order in which a start fills the list.
 */
#include "mainwindow/main_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <map>
#include <utility>

#include "dialogs/window_texts.h"
#include "main_dialog_fixture.h"
#include "mainwindow/command_table.h"
#include "mainwindow/round_button.h"
#include "mainwindow/url_list_model.h"
#include "mainwindow/url_list_view.h"
#include "platform/ini_file.h"
#include "support/qt/menu_mnemonics.h"

namespace kuren {
namespace {

using Strings = std::vector<std::string>;

using C = Command;

// A command as the menu descriptions name it.
std::string Id(Command command) {
    // A command becomes "#" plus its enum value, so a value of 7 reads "#7"; popup titles start
    // with "[" and cannot be mistaken for one.
    return "#" + std::to_string(static_cast<int>(command));
}

// A menu as text: items by the command their action carries, "-" for a separator, "[title" ...
// "]" for a popup.
void Describe(const QMenu* menu, Strings& out) {
    // Walks the menu in display order and recurses into popups, bracketing their contents so
    // nesting depth shows in the flat list.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out.push_back("-");
        } else if (action->menu()) {
            out.push_back("[" + action->text().toStdString());
            Describe(action->menu(), out);
            out.push_back("]");
        } else {
            out.push_back(Id(ItemOf(*action).command));
        }
    }
}

// Every top-level bar action is treated as a popup title with a menu of its own.
Strings DescribeBar(QMenuBar* bar) {
    Strings out;
    for (QAction* action : bar->actions()) {
        out.push_back("[" + action->text().toStdString());
        Describe(action->menu(), out);
        out.push_back("]");
    }
    return out;
}

// A menu description as written: commands and texts.
struct Entry {
    // Both constructors are implicit so one braced list can mix title strings and Command values.
    Entry(const char* t) : text(t) {}
    Entry(Command c) : text(Id(c)) {}
    std::string text;
};
Strings Menu(std::initializer_list<Entry> entries) {
    Strings out;
    for (const Entry& entry : entries) {
        out.push_back(entry.text);
    }
    return out;
}

// clang-format off
// The parts both menu forms share.
const Strings kFileMenu = Menu({
    "[ﾌｧｲﾙ(&F)", C::FileLoad, C::FileSave, "-", C::Explore, C::RemoveEmptyFolders,
    "[ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ(&W)", C::DeleteSavedFiles, "]",
    "-", C::DownloadStart, C::DownloadStop, "-", C::Exit, "]"});
// Shared by the idle and busy bars; only the Settings part differs between them.
const Strings kTemporaryMenu = Menu({
    "[一時設定(&M)", "[完了時の処理(&E)", C::CompletionNothing, C::CompletionHangUp,
    C::CompletionShutDown, "]",
    "[URLﾘｽﾄの自動保存(&A)", C::AutosaveOn, C::AutosaveOff, "]", "]"});
const Strings kHelpMenu = Menu({"[ﾍﾙﾌﾟ(&H)", C::HelpContents, "-", C::About, "]"});
// clang-format on

Strings Join(std::initializer_list<Strings> parts) {
    Strings all;
    for (const Strings& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class MainWindowTest : public test::MainDialogTest {};

// The idle bar is File, Edit, URL, temporary settings, Settings and Help, with every item in
// place.
TEST_F(MainWindowTest, IdleMenuHasEveryItemInOrder) {
    CMainDialog& w = Open();
    // clang-format off
    Strings expected = Join({kFileMenu,
        Menu({"[編集(&E)", C::UndoDelete, "-", C::Copy, C::Delete, C::ClearAll,
              C::RemoveDuplicates, "-", C::SelectAll, "-", C::ConditionEdit, "]",
              "[URL(&U)", C::ExtractManual, "-", C::Paste, "-", C::CreateUrls, C::ShuffleSort,
              C::SetReferer, "-",
              "[ﾀﾞｳﾝﾛｰﾄﾞの有効/無効(&F)", C::EnableRows, C::DisableRows, "]", "]"}),
        kTemporaryMenu,
        Menu({"[設定(&T)", "[同時接続数(&N)", C::Connections1, C::Connections2, C::Connections3,
              C::Connections4, C::Connections5, "]",
              "[根性ﾙｰﾌﾟ回数(&K)", C::Konjou0, C::Konjou1, C::Konjou2, C::Konjou3, C::Konjou4,
              C::Konjou5, "]", "-",
              C::TopMost, "-", C::ExtractOptions, C::Environment, C::FileMoveSettings,
              C::ProxySettings, "]"}),
        kHelpMenu});
    // clang-format on
    EXPECT_EQ(DescribeBar(w.menuBar()), expected);

    CCommandSet& c = w.Commands();
    // The expected text keeps the tab before the shortcut and the trailing space exactly as they
    // are.
    EXPECT_EQ(c.Action(Command::Paste)->text().toStdString(), "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから追加(&P)\tCtrl+V ");
    EXPECT_EQ(c.Action(Command::ExtractManual)->text().toStdString(), "抽出手動実行・履歴...(&H)");
    // Idle with nothing deleted yet: stop and undo are grayed while start is available.
    EXPECT_FALSE(c.Action(Command::DownloadStop)->isEnabled());
    EXPECT_FALSE(c.Action(Command::UndoDelete)->isEnabled());
    EXPECT_TRUE(c.Action(Command::DownloadStart)->isEnabled());
    // Marks from the settings: three connections, one konjou pass, nothing on completion,
    // autosave on.
    for (Command command : {Command::Connections3, Command::Konjou1, Command::CompletionNothing,
                            Command::AutosaveOn}) {
        EXPECT_TRUE(c.Action(command)->isChecked()) << Id(command);
    }
    for (Command command : {Command::Connections1, Command::Konjou0, Command::CompletionShutDown,
                            Command::AutosaveOff, Command::TopMost}) {
        EXPECT_FALSE(c.Action(command)->isChecked()) << Id(command);
    }

    Strings context;
    // The context menu repeats the Edit and URL items that act on selected rows.
    Describe(c.ContextMenu(), context);
    EXPECT_EQ(context, Menu({C::Copy, C::Delete, C::ClearAll, C::RemoveDuplicates, "-",
                             "[ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ(&W)", C::DeleteSavedFiles, "]", "-", C::SetReferer, "-",
                             "[ﾀﾞｳﾝﾛｰﾄﾞの有効/無効(&F)", C::EnableRows, C::DisableRows, "]"}));
}

// The busy form drops the Edit and URL menus, cuts Settings down to the konjou submenu and
// TopMost, and adds a window menu.
TEST_F(MainWindowTest, BusyMenuAndItsGrayedItems) {
    CMainDialog& w = Open();
    // Switches the bar to its busy form directly, without starting a run.
    w.Commands().ShowMenus(w.menuBar(), true);
    // clang-format off
    Strings expected = Join({kFileMenu, kTemporaryMenu,
        Menu({"[設定(&T)", "[根性ﾙｰﾌﾟ回数(&K)", C::Konjou0, C::Konjou1, C::Konjou2, C::Konjou3,
              C::Konjou4, C::Konjou5, "]", "-", C::TopMost, "]",
              "[ｳｨﾝﾄﾞｳ(&W)", C::ShowDownloadWindow, "]"}),
        kHelpMenu});
    // clang-format on
    EXPECT_EQ(DescribeBar(w.menuBar()), expected);
    // Items that would change files, start another run or leave are grayed in the busy form.
    for (Command command :
         {Command::FileLoad, Command::FileSave, Command::RemoveEmptyFolders,
          Command::DeleteSavedFiles, Command::DownloadStart, Command::Exit, Command::About}) {
        EXPECT_FALSE(w.Commands().Action(command)->isEnabled()) << Id(command);
    }
    for (Command command :
         {Command::DownloadStop, Command::Explore, Command::Konjou0, Command::TopMost,
          Command::ShowDownloadWindow, Command::HelpContents, Command::Copy}) {
        EXPECT_TRUE(w.Commands().Action(command)->isEnabled()) << Id(command);
    }
    // Puts the idle form back before the test ends.
    w.Commands().ShowMenus(w.menuBar(), false);
}

TEST_F(MainWindowTest, MnemonicsWorkAndDifferWithinEachMenu) {
    CMainDialog& w = Open();
    // Both forms are checked because the busy bar carries a different set of items.
    for (bool busy : {false, true}) {
        w.Commands().ShowMenus(w.menuBar(), busy);
        test::CheckMnemonics(w.menuBar()->actions(), busy ? "busy menu bar" : "menu bar");
    }
    w.Commands().ShowMenus(w.menuBar(), false);
    test::CheckMnemonics(w.Commands().ContextMenu()->actions(), "context menu");
}

TEST_F(MainWindowTest, AcceleratorsAreTheShortcutsOfTheSharedActions) {
    CMainDialog& w = Open();
    // AcceleratorTable pairs the key text with the command it triggers.
    for (const auto& [keys, command] : AcceleratorTable()) {
        QAction* action = w.Commands().Action(command);
        EXPECT_TRUE(action->shortcuts().contains(QKeySequence(QString::fromLatin1(keys)))) << keys;
        // The action sits on the window itself, not only in a menu, so its shortcut works while
        // the busy bar hides that menu.
        EXPECT_TRUE(w.actions().contains(action)) << "works in either menu form";
    }
    // Real key presses.
    AddRows({"http://a/1.jpg", "http://a/2.jpg", "http://a/3.jpg"});
    // Shortcuts reach the window only once it is active; ASSERT ends the test if it never becomes
    // active.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.View().setFocus();
    // Ctrl+A selects all three rows, Delete removes them, and Ctrl+Z brings all three back.
    QTest::keyClick(&w.View(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.Selection(), (RowSelection{0, 1, 2}));
    QTest::keyClick(&w.View(), Qt::Key_Delete);
    EXPECT_EQ(w.List().RowCount(), 0);
    QTest::keyClick(&w.View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.List().RowCount(), 3);
}

// Return, Enter and Escape go to the window and to the list view; the window stays open, the row
// stays and no question is asked.
TEST_F(MainWindowTest, EnterAndEscapeNeverEndTheProgram) {
    CMainDialog& w = Open();
    AddRows({"http://a/1.jpg"});
    for (QWidget* target : {static_cast<QWidget*>(&w), static_cast<QWidget*>(&w.View())}) {
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
        QTest::keyClick(target, Qt::Key_Escape);
    }
    // Lets any queued close event run before visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.List().RowCount(), 1);
    EXPECT_TRUE(prompts.questions.empty());
}

// One command from idle: what it does to a list of four rows (two done).
struct CommandCase {
    Command command;
    // Rows selected just before the command runs; empty means no selection.
    RowSelection selection;
    Strings urls;  // the list afterwards
    // Extra checks after the URL list comparison; null when the list alone shows the effect.
    std::function<void(CMainDialog&)> check;
};

TEST_F(MainWindowTest, EachCommandsMainPath) {
    const Strings start = {"http://a/1.jpg", "http://b/2.jpg", "http://a/1.jpg", "http://c/3.jpg"};
    const std::vector<CommandCase> cases = {
        {Command::Delete,
         {1, 3},
         {"http://a/1.jpg", "http://a/1.jpg"},
         [](CMainDialog& w) {
             EXPECT_TRUE(w.Commands().Action(Command::UndoDelete)->isEnabled());
         }},
        {Command::ClearAll, {}, {}, nullptr},
        {Command::RemoveDuplicates,
         {},
         {"http://a/1.jpg", "http://b/2.jpg", "http://c/3.jpg"},
         nullptr},
        {Command::SelectAll,
         {},
         start,
         [](CMainDialog& w) {
             EXPECT_EQ(w.Selection(), (RowSelection{0, 1, 2, 3}));
         }},
        {Command::DisableRows,
         {0, 2},
         start,
         [](CMainDialog& w) {
             EXPECT_EQ(w.List().GetState(0), UrlState::Disabled);
             EXPECT_EQ(w.List().GetState(1), UrlState::Done);
             EXPECT_EQ(w.List().GetState(2), UrlState::Disabled);
         }},
        {Command::EnableRows,
         {1},
         start,
         [](CMainDialog& w) { EXPECT_EQ(w.List().GetState(1), UrlState::New); }},
        // Rows to download first, alternating between hosts; the done row last.
        {Command::ShuffleSort,
         {},
         {"http://a/1.jpg", "http://c/3.jpg", "http://a/1.jpg", "http://b/2.jpg"},
         nullptr},
        {Command::Copy,
         {1, 3},
         start,
         [](CMainDialog&) {
             EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                       "http://b/2.jpg\nhttp://c/3.jpg\n");
         }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(Id(c.command));
        // Removing KURENURL.INI keeps a list file left by an earlier case out of the new dialog.
        std::filesystem::remove(work.File("KURENURL.INI"));
        Open();
        AddRows(start);
        dialog->List().SetState(1, UrlState::Done);
        dialog->Select(c.selection);
        dialog->ExecuteCommand(c.command);
        EXPECT_EQ(Urls(), c.urls);
        if (c.check) {
            c.check(*dialog);
        }
        EXPECT_TRUE(prompts.messages.empty());
        // Closing each dialog before the next case keeps one window open at a time.
        dialog.reset();
    }
}

TEST_F(MainWindowTest, PasteButtonAndUndoOfTheLastDeletion) {
    CMainDialog& w = Open();
    QGuiApplication::clipboard()->setText("see http://a/1.jpg\nhttp://b/2.jpg");
    QTest::mouseClick(&w.ClipboardButton(), Qt::LeftButton, {},
                      w.ClipboardButton().rect().center());
    EXPECT_EQ(Urls(), (Strings{"http://a/1.jpg", "http://b/2.jpg"}));
    w.ExecuteCommand(Command::Paste);  // duplicates are kept
    EXPECT_EQ(w.List().RowCount(), 4);
    w.ExecuteCommand(Command::RemoveDuplicates);
    EXPECT_EQ(w.List().RowCount(), 2);
    w.ExecuteCommand(Command::UndoDelete);
    EXPECT_EQ(w.List().RowCount(), 4);
    EXPECT_FALSE(w.Commands().Action(Command::UndoDelete)->isEnabled());
}

// Connection and konjou counts go to settings and straight into KUREN.INI under ENV, while
// completion and autosave choices go to the session; the test checks no INI key for those.
TEST_F(MainWindowTest, SettingCommandsSetMarksAndSaveWhatLasts) {
    CMainDialog& w = Open();
    std::string ini = work.File("KUREN.INI");
    w.Commands().Action(Command::Connections5)->trigger();
    EXPECT_EQ(settings.connectionCount, 5);
    EXPECT_EQ(IniGetInt(ini, "ENV", "CONNUM", 0), 5);
    EXPECT_TRUE(w.Commands().Action(Command::Connections5)->isChecked());
    EXPECT_FALSE(w.Commands().Action(Command::Connections3)->isChecked());

    w.Commands().Action(Command::Konjou4)->trigger();
    EXPECT_EQ(settings.konjouCount, 4);
    EXPECT_EQ(IniGetInt(ini, "ENV", "KONJOU", 0), 4);

    // Each completion item chooses its action, and the marks show the choice.
    const std::pair<Command, CompletionAction> completions[] = {
        {Command::CompletionShutDown, CompletionAction::HangUpAndShutDown},
        {Command::CompletionNothing, CompletionAction::Nothing},
        {Command::CompletionHangUp, CompletionAction::HangUp},
    };
    for (const auto& [command, action] : completions) {
        SCOPED_TRACE(static_cast<int>(command));
        w.Commands().Action(command)->trigger();
        EXPECT_EQ(session.completionAction, action);
        for (const auto& [other, unused] : completions) {
            // Exactly one of the three completion items is marked: the one just chosen.
            EXPECT_EQ(w.Commands().Action(other)->isChecked(), other == command)
                << static_cast<int>(other);
        }
    }
    w.Commands().Action(Command::AutosaveOff)->trigger();
    EXPECT_FALSE(session.autosaveList);
    EXPECT_TRUE(w.Commands().Action(Command::AutosaveOff)->isChecked());
    EXPECT_FALSE(w.Commands().Action(Command::AutosaveOn)->isChecked());

    // Qt hides a widget whose window flags change, so the test also checks the window is visible
    // again.
    w.Commands().Action(Command::TopMost)->trigger();
    EXPECT_TRUE(settings.Has(EnvTopMost));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(IniGetInt(ini, "ENV", "ENVFLAG", 0) & EnvTopMost, EnvTopMost);
    EXPECT_TRUE(w.isVisible());
    w.Commands().Action(Command::TopMost)->trigger();
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
}

// While idle, stop and show-download-window change nothing and raise no message or question.
TEST_F(MainWindowTest, RunCommandsAreInertWhileIdle) {
    CMainDialog& w = Open();
    AddRows({"http://a/1.jpg", "http://b/2.jpg"});
    w.Select({0});
    for (Command command : {Command::DownloadStop, Command::ShowDownloadWindow}) {
        w.ExecuteCommand(command);
    }
    EXPECT_EQ(Urls(), (Strings{"http://a/1.jpg", "http://b/2.jpg"}));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_TRUE(w.isVisible());
}

// The settings command opens the extraction dialog in SettingsOnly use and the manual command in
// Manual use; the fake returns no URL, so nothing is fetched.
TEST_F(MainWindowTest, ExtractionDialogInItsModes) {
    CMainDialog& w = Open();
    w.ExecuteCommand(Command::ExtractOptions);
    w.ExecuteCommand(Command::ExtractManual);
    ASSERT_EQ(prompts.extractCalls.size(), 2u);
    EXPECT_EQ(prompts.extractCalls[0].first, ExtractDialogUse::SettingsOnly);
    EXPECT_EQ(prompts.extractCalls[1].first, ExtractDialogUse::Manual);
    EXPECT_FALSE(w.Busy()) << "no URL came back, so no fetch";
}

TEST_F(MainWindowTest, DropsTextAndUrlListsShiftAddsAtOnce) {
    CMainDialog& w = Open();
    QWidget* target = w.View().viewport();
    // Returns whether drag-enter was accepted; the drop is sent either way, so a refused drop must
    // still leave the list alone.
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
    // A URL list dropped with Shift adds its rows directly.
    EXPECT_TRUE(drop(&list, Qt::ShiftModifier));
    EXPECT_EQ(Urls(), (Strings{"http://a/1.jpg", "http://b/2.jpg"}));
    EXPECT_TRUE(w.DropsAccepted());

    QMimeData text;
    text.setText("http://c/page.html");
    // Plain text dropped without a modifier goes to the extraction dialog as a given URL and adds
    // no rows itself.
    EXPECT_TRUE(drop(&text, Qt::NoModifier));
    ASSERT_EQ(prompts.extractCalls.size(), 1u);
    EXPECT_EQ(prompts.extractCalls[0].first, ExtractDialogUse::GivenUrl);
    EXPECT_EQ(prompts.extractCalls[0].second, "http://c/page.html");
    EXPECT_EQ(w.List().RowCount(), 2);

    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    // Image data is refused at drag-enter.
    EXPECT_FALSE(drop(&image, Qt::ShiftModifier));
}

// With Env2DropRemovesDone set, a drop removes done rows in a follow-up step. Until that step
// runs, DropsAccepted is false and a second drop is refused. Afterwards the done row 0 is gone,
// the dropped URL follows the remaining row, and the removal cannot be undone.
TEST_F(MainWindowTest, ADropRemovesDoneRowsWhenSetAndTheyCannotBeRestored) {
    settings.envFlags2 |= Env2DropRemovesDone;
    CMainDialog& w = Open();
    AddRows({"http://a/1.jpg", "http://a/2.jpg"});
    w.List().SetState(0, UrlState::Done);
    ASSERT_TRUE(w.DropText("http://b/3.jpg", true));
    EXPECT_FALSE(w.DropsAccepted()) << "until the follow-up has run";
    EXPECT_FALSE(w.DropText("http://b/4.jpg", true)) << "a second drop waits";
    test::WaitFor([&] { return w.DropsAccepted(); });
    EXPECT_EQ(Urls(), (Strings{"http://a/2.jpg", "http://b/3.jpg"}));
    EXPECT_FALSE(w.List().CanUndo());
}

// The smallest the window gets is its template size, measured in dialog units of its font: wide
// enough that no menu of the idle bar is pushed into the bar's overflow.
TEST_F(MainWindowTest, AtItsTemplateSizeEveryMenuShows) {
    CMainDialog& w = Open();
    // Asking for 50 pixels less than the minimum in each direction leaves the window at exactly
    // its minimum.
    w.resize(w.minimumSize() - QSize(50, 50));
    ASSERT_EQ(w.size(), w.minimumSize());
    QMenuBar* bar = w.menuBar();
    QCoreApplication::processEvents();
    for (QAction* menu : bar->actions()) {
        // An empty geometry means the menu was pushed into the bar's overflow.
        const QRect place = bar->actionGeometry(menu);
        EXPECT_FALSE(place.isEmpty()) << menu->text().toStdString();
        EXPECT_LE(place.right(), bar->width() - 1) << menu->text().toStdString();
    }
}

TEST_F(MainWindowTest, PlacementAndColumnWidthsAreKeptInTheSettingsFile) {
    std::string ini = work.File("KUREN.INI");
    // A saved width for column 3 is applied on open; column 5, with no key, gets 20.
    IniWriteString(ini, "WINDOW", "LISTCOL3", "123");
    QRect placed;
    {
        CMainDialog& w = Open();
        EXPECT_EQ(w.View().header()->sectionSize(3), 123);
        EXPECT_EQ(w.View().header()->sectionSize(5), 20);
        w.resize(w.minimumSize() - QSize(50, 50));
        EXPECT_EQ(w.minimumSize(), w.size()) << "the template size is the smallest";
        EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
        w.setGeometry(40, 50, w.width() + 100, w.height() + 60);
        w.View().header()->resizeSection(0, 77);
        placed = QRect(w.pos(), w.size());  // the frame's corner, the inside's size
        w.close();
        dialog.reset();
    }
    EXPECT_EQ(IniGetInt(ini, "WINDOW", "LISTCOL0", 0), 77);
    EXPECT_EQ(IniGetInt(ini, "WINDOW", "LEFT", 0), placed.left());
    // RIGHT is stored as left plus width, one past the last pixel column.
    EXPECT_EQ(IniGetInt(ini, "WINDOW", "RIGHT", 0), placed.left() + placed.width());
    CMainDialog& again = Open();
    EXPECT_EQ(again.size(), placed.size());
    EXPECT_EQ(again.pos(), placed.topLeft());
    // The list fills the space between the strip and the buttons; the exit button sits right.
    EXPECT_EQ(again.ExitButton().geometry().right(), again.centralWidget()->width() - 1);
    // For a central height of 400 and a 30-pixel exit button, the list's bottom row is 368: 369
    // equals 400 - 30 - 1, leaving one pixel above the button.
    EXPECT_EQ(again.View().geometry().bottom() + 1,
              again.centralWidget()->height() - again.ExitButton().height() - 1);
}

// The first click on the URL header sorts ascending and the second sorts descending.
TEST_F(MainWindowTest, HeaderClickSortsThroughTheStoreAlternatingDirection) {
    CMainDialog& w = Open();
    AddRows({"http://b/2.jpg", "http://a/1.jpg", "http://c/3.jpg"});
    QHeaderView* header = w.View().header();
    int x = header->sectionViewportPosition(ColumnIndex(UrlColumn::Url)) + 5;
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
