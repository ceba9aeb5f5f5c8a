// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/completion_actions.h"
#include "app/ui_language.h"
#include "dialogs/about_dialog.h"
#include "dialogs/completion_dialog.h"
#include "dialogs/condition_edit_dialog.h"
#include "dialogs/core_texts.h"
#include "dialogs/dialog_common.h"
#include "dialogs/environment_dialog.h"
#include "dialogs/extract_options_dialog.h"
#include "dialogs/file_move_dialog.h"
#include "dialogs/proxy_dialog.h"
#include "dialogs/referer_dialog.h"
#include "dialogs/url_create_dialog.h"
#include "dialogs/window_texts.h"
#include "engine/files/storage_path.h"
#include "engine/http/cookie_jar.h"
#include "engine/run/html_fetch_context.h"
#include "engine/run/pass_driver.h"
#include "engine/run/progress_figures.h"
#include "engine/run/run_state.h"
#include "engine/run/status_lines.h"
#include "engine/transfer_text.h"
#include "engine/window/download_panel.h"
#include "mainwindow/command_table.h"
#include "mainwindow/url_list_model.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "support/qt/menu_mnemonics.h"
#include "support/temp_folder.h"
#include "urllist/list_files.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

// ChooseUiLanguage is checked case by case. A given option always wins over the list. Without one,
// only the first entry of the list counts: "ja-JP" or "ja" gives Japanese, while "en-US" first
// gives English even with "ja-JP" second. The "jv-ID" case shows that sharing the first letter
// with "ja" is not enough, and an empty list falls back to English.
TEST(UiLanguageTest, TheFirstUiLanguageOrTheOptionDecides) {
    using L = UiLanguage;
    // One row of the table: the option as a command line or setting would give it, the system's
    // list of UI languages in order of preference, and the language expected back.
    struct Case {
        std::optional<UiLanguage> option;
        QStringList uiLanguages;
        UiLanguage chosen;
    } cases[] = {
        {std::nullopt, {"ja-JP", "en-US"}, L::Japanese},
        {std::nullopt, {"ja"}, L::Japanese},
        {std::nullopt, {"en-US", "ja-JP"}, L::English},
        {std::nullopt, {"de-DE"}, L::English},
        {std::nullopt, {}, L::English},
        {std::nullopt, {"jv-ID"}, L::English},
        {L::English, {"ja-JP"}, L::English},
        {L::Japanese, {"en-GB"}, L::Japanese},
    };
    // The joined list is streamed into each failure, so a failing row names its languages, for
    // example "en-US,ja-JP".
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseUiLanguage(c.option, c.uiLanguages), c.chosen)
            << c.uiLanguages.join(',').toStdString();
    }
    // Codes are two letters, without a region part.
    EXPECT_EQ(LanguageCode(L::Japanese), "ja");
    EXPECT_EQ(LanguageCode(L::English), "en");
}

// Japanese script anywhere: kana, kanji, full- and half-width forms.
bool HasJapanese(const QString& text) {
    // The text is walked as UTF-16 code units, and three blocks count as Japanese. 0x3000–0x30FF
    // covers CJK punctuation, hiragana and katakana; 0x4E00–0x9FFF covers the unified ideographs;
    // 0xFF00–0xFFEF covers full- and half-width forms. For example, "ｴﾗｰ" starts at U+FF74 and is
    // caught. The curly quotes “ ” used in the English texts are U+201C/U+201D, which lie outside
    // every range, so they pass.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xFF00 && u <= 0xFFEF)) {
            return true;
        }
    }
    return false;
}

// The English texts for one test, taken out again after it.
class EnglishTest : public ::testing::Test {
  protected:
    // ASSERT_TRUE ends the test at once if the translation cannot be loaded or installed, so no
    // check runs without the English texts in place.
    void SetUp() override {
        ASSERT_TRUE(english_.load(QString::fromLatin1(kEnglishTranslation)));
        ASSERT_TRUE(QCoreApplication::installTranslator(&english_));
    }
    // The translator is installed application-wide, so it is taken out again after each test;
    // later tests in the same process then see the untranslated texts.
    void TearDown() override { QCoreApplication::removeTranslator(&english_); }

    // Kept as a member for the whole test, because installTranslator only takes a pointer and the
    // application uses this object while it is installed.
    QTranslator english_;

    // A button placed by hand keeps this much room around its words.
    static constexpr int kButtonFrame = 6;

    // Every text of `window` is English and fits its control at the default font; `laidOut`
    // when a layout sizes the controls, as in every dialog.
    static void ExpectEnglishThatFits(QWidget& window, bool laidOut = true) {
        // Every check streams the offending text, so a failure shows which string is still
        // Japanese or too large.
        EXPECT_FALSE(HasJapanese(window.windowTitle())) << window.windowTitle().toStdString();
        // findChildren searches recursively, so labels nested in group boxes and inner widgets are
        // checked too.
        for (QLabel* label : window.findChildren<QLabel*>()) {
            const std::string text = label->text().toStdString();
            EXPECT_FALSE(HasJapanese(label->text())) << text;
            EXPECT_FALSE(HasJapanese(label->toolTip())) << label->toolTip().toStdString();
            // Every label's language is checked, but only visible labels with text are measured
            // against their size hints.
            if (label->text().isEmpty() || !label->isVisible()) {
                continue;
            }
            // A wrapped label's width is set by the layout, so its height must cover
            // heightForWidth at that width. For example, a 200-pixel-wide label whose English
            // wraps to three lines must be at least three lines tall.
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << text;
            } else {
                // An unwrapped label shows one line, so the whole line must fit across, and the
                // height must reach the minimum.
                EXPECT_GE(label->width(), label->sizeHint().width()) << text;
                EXPECT_GE(label->height(), label->minimumSizeHint().height()) << text;
            }
        }
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            const std::string text = button->text().toStdString();
            EXPECT_FALSE(HasJapanese(button->text())) << text;
            EXPECT_FALSE(HasJapanese(button->toolTip())) << button->toolTip().toStdString();
            // Hidden buttons are still checked for their language, but not for their size.
            if (!button->isVisible()) {
                continue;
            }
            // With a layout, the button must reach its full sizeHint width. Placed by hand, only
            // the text advance plus kButtonFrame must fit: words 80 pixels wide need a button at
            // least 86 pixels wide.
            if (laidOut) {
                EXPECT_GE(button->width(), button->sizeHint().width()) << text;
            } else {
                // Placed by hand: the words fit inside the frame.
                EXPECT_GE(button->width(),
                          button->fontMetrics().horizontalAdvance(button->text()) + kButtonFrame)
                    << text;
            }
        }
        // A group box must be wide enough for its title and contents at their minimum.
        for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
            EXPECT_FALSE(HasJapanese(box->title())) << box->title().toStdString();
            EXPECT_GE(box->width(), box->minimumSizeHint().width()) << box->title().toStdString();
        }
        // Text edits are only checked for their language, since their contents scroll.
        for (QPlainTextEdit* edit : window.findChildren<QPlainTextEdit*>()) {
            EXPECT_FALSE(HasJapanese(edit->toPlainText())) << edit->toPlainText().toStdString();
        }
        // Every entry of each combo box is checked, not just the current one, and the box must
        // reach its minimum width.
        for (QComboBox* combo : window.findChildren<QComboBox*>()) {
            for (int i = 0; i < combo->count(); ++i) {
                EXPECT_FALSE(HasJapanese(combo->itemText(i))) << combo->itemText(i).toStdString();
            }
            EXPECT_GE(combo->width(), combo->minimumSizeHint().width());
        }
    }
};

// Every dialog and the download panel is built, shown and measured in turn under the English
// translation.
TEST_F(EnglishTest, EveryDialogSpeaksEnglishAndGrowsToFitIt) {
    // The settings are filled in rather than left at their defaults, so the dialogs are measured
    // with values in their fields.
    CAppSettings settings;
    settings.storageFolder = "/home/user/Downloads";
    settings.envFlags = EnvUseProxy | EnvMoveFiles;
    settings.proxyName = "proxy.example.com";
    settings.proxyPort = 8080;
    settings.moveFolder = "/home/user/Pictures";
    CExtractOptions options;
    // Passed to the completion dialog together with kRunCompletedText.
    const CompletionCounts someFailed{3, 2, 1};
    // Each entry pairs a name, used for tracing and for picture file names, with a factory. The
    // factories capture settings and options by reference, and each window is only built inside
    // the loop below.
    const std::pair<const char*, std::function<QWidget*()>> windows[] = {
        {"environment", [&] { return new CEnvironmentDialog(settings); }},
        {"proxy", [&] { return new CProxyDialog(settings); }},
        {"file-move", [&] { return new CFileMoveDialog(settings); }},
        {"url-create",
         [&] {
             // The try button is clicked before the dialog is shown, so the state that gets
             // measured includes whatever trying the bracketed pattern fills in.
             auto* dialog =
                 new CUrlCreateDialog(UrlGeneratorMemory{}, "http://example.com/img[001-012].jpg");
             dialog->tryButton()->click();
             return dialog;
         }},
        {"condition-edit", [] { return new CConditionEditDialog; }},
        {"referer", [] { return new CRefererDialog("http://example.com/gallery/"); }},
        {"about", [] { return new CAboutDialog; }},
        {"extract-manual",
         [&] { return new CExtractOptionsDialog(ExtractDialogMode::Manual, options, {}, 0); }},
        {"extract-given",
         [&] {
             // GivenUrl mode takes the page URL as one more argument, unlike the other two modes.
             return new CExtractOptionsDialog(ExtractDialogMode::GivenUrl, options, {}, 0,
                                              "http://example.com/page.html");
         }},
        {"extract-settings",
         [&] {
             return new CExtractOptionsDialog(ExtractDialogMode::SettingsOnly, options, {}, 0);
         }},
        {"completion", [&] { return new CCompletionDialog(kRunCompletedText, someFailed); }},
        {"download-panel", [] { return new CDownloadPanel; }},
    };
    // With KUREN_SHOTS_DIR set, each is also saved there as a picture.
    const char* shots = std::getenv("KUREN_SHOTS_DIR");
    // Each window lives for one pass only. The unique_ptr deletes it before the next one is built,
    // so windows never overlap.
    for (const auto& [name, make] : windows) {
        // SCOPED_TRACE adds the window's name to every failure raised during this pass, including
        // those raised inside ExpectEnglishThatFits.
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> window(make());
        // Layouts give widgets their real geometry once they are shown and pending events have
        // run. Measuring before processEvents could compare sizes that are not yet final.
        window->show();
        QApplication::processEvents();
        // The download panel places its buttons by hand, so it alone is checked with laidOut set
        // to false.
        ExpectEnglishThatFits(*window, std::string_view(name) != "download-panel");
        // Pictures are saved only when the variable is set. For example, KUREN_SHOTS_DIR=/tmp/s
        // saves the about dialog as /tmp/s/en-about.png.
        if (shots != nullptr) {
            EXPECT_TRUE(window->grab().save(QString::fromUtf8(shots) + "/en-" + name + ".png"));
        }
    }
}

// The test relies on the command set's actions and menus being children of the main window, so
// findChildren on the window and on its menu bar finds them all.
TEST_F(EnglishTest, EveryMenuItemSpeaksEnglishWithItsKeys) {
    QMainWindow window;
    CCommandSet commands(&window);
    // The menu bar is rebuilt for both the idle and the busy state, and the menu titles are
    // checked after each rebuild.
    for (const bool busy : {false, true}) {
        commands.ShowMenus(window.menuBar(), busy);
        for (QMenu* menu : window.menuBar()->findChildren<QMenu*>()) {
            EXPECT_FALSE(HasJapanese(menu->title())) << menu->title().toStdString();
        }
    }
    // Counts the actions whose text carries a shortcut after a tab. More than ten are required, so
    // key names must survive translation.
    int withKey = 0;
    for (QAction* action : window.findChildren<QAction*>()) {
        EXPECT_FALSE(HasJapanese(action->text())) << action->text().toStdString();
        withKey += action->text().contains(QLatin1Char('\t')) ? 1 : 0;
    }
    EXPECT_GT(withKey, 10);
    // One exact text pins the form: the mnemonic marked with &, then a tab, then the shortcut as
    // it appears in the menu.
    EXPECT_EQ(commands.Action(Command::DownloadStart)->text(), "Start &Download\tCtrl+E");
    for (const bool busy : {false, true}) {
        commands.ShowMenus(window.menuBar(), busy);
        // Mnemonics are checked per menu bar state; the label only names the state in failure
        // messages.
        test::CheckMnemonics(window.menuBar()->actions(), busy ? "busy menu bar" : "menu bar");
    }
    // The context menu is checked the same way, once.
    test::CheckMnemonics(commands.ContextMenu()->actions(), "context menu");
}

// The list keeps the Japanese words in its file and sorts by them; the window shows English.
TEST_F(EnglishTest, TheListShowsEnglishWordsAndKeepsTheJapaneseOnes) {
    // One list row is made per stored status text, and the model is expected to translate each one
    // for display without changing what is stored.
    CAppSettings settings;
    CExtractOptions options;
    CUrlList list(settings, options);
    CUrlListModel model(list);
    // stored is the status text kept in the list and its file; shown is what the model must
    // display for it.
    struct Row {
        const char* stored;
        const char* shown;
    } rows[] = {
        {"ﾀｲﾑｱｳﾄ", "Timed out"},
        {"ｴﾗｰ(404)", "Error (404)"},
        {"終了", "Done"},
        {"終了*(既に存在)", "Done*(already there)"},
        {"途中終了(1.00/2.00Kb)", "Partial (1.00/2.00 KB)"},
        {"ﾛｹｰｼｮﾝ回避(URL:http://h/(x))", "Redirect skipped (URL: http://h/(x))"},
        {"終了*(ﾛｹｰｼｮﾝ URL:http://h/b)*(ﾌｧｲﾙ名:b (1).jpg)",
         "Done*(Location: http://h/b)*(File name: b (1).jpg)"},
        {"ｷｬﾝｾﾙ", "Cancelled"},
        {"実行中", "Downloading"},
        {"-", "-"},
        {"", ""},
        {"ほかの文字", "ほかの文字"},
    };
    for (const Row& row : rows) {
        list.AddUrl("http://h/" + std::to_string(list.RowCount()) + ".jpg");
        list.SetText(list.RowCount() - 1, UrlColumn::Status, row.stored);
    }
    const int status = ColumnIndex(UrlColumn::Status);
    // Stored texts map to English, including their brackets and suffixes. "-", the empty text and
    // an unknown Japanese word must come back unchanged.
    for (int i = 0; i < list.RowCount(); ++i) {
        EXPECT_EQ(model.data(model.index(i, status), Qt::DisplayRole).toString().toStdString(),
                  rows[i].shown);
    }
    // The column header is translated as well.
    EXPECT_EQ(model.headerData(status, Qt::Horizontal, Qt::DisplayRole).toString(), "Status");

    test::TempFolder folder;
    // The list is saved to disk and read back as raw bytes, so the stored words can be searched
    // for exactly as written.
    ASSERT_TRUE(SaveListFile(list, folder / "list.dlu"));
    std::ifstream saved(folder / "list.dlu", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(saved)), {});
    // Every stored text must be found in the file as it was set, with none of them replaced by its
    // English form.
    for (const Row& row : rows) {
        EXPECT_NE(bytes.find(row.stored), std::string::npos) << row.stored;
    }
    // As a spot check, one English display text must never reach the file.
    EXPECT_EQ(bytes.find("Timed out"), std::string::npos);

    // Sorted by the stored words' bytes, as in Japanese (the rows share one state).
    bool ascending = true;
    // The rows are sorted ascending by status and then read back in their new order.
    list.SortByColumn(UrlColumn::Status, ascending);
    std::vector<std::string> stored;
    for (int i = 0; i < list.RowCount(); ++i) {
        stored.push_back(list.Text(i, UrlColumn::Status));
    }
    // std::sort on std::string compares bytes through char_traits<char>, which compares them as
    // unsigned char. Matching its result shows the list sorted by the stored bytes and not by the
    // English shown in the window.
    std::vector<std::string> expected = stored;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
}

// CoreText must turn texts that the core built from its format constants into English. Joined
// texts are translated part by part, and any text that is not a known form passes through
// unchanged.
TEST_F(EnglishTest, TextsTheCoreMadeAreShownInEnglish) {
    struct Case {
        std::string made;
        const char* shown;
    } cases[] = {
        {FormatText(kStatusBarFormat, 3, 1, 2),
         "Downloads [ done: 3  failed: 1 ]  retry passes left: 2"},
        {FormatText(kStatusBarFormat, 3, 1, 2) + kJournalFailedNote,
         "Downloads [ done: 3  failed: 1 ]  retry passes left: 2 - cannot write the journal "
         "(check the free disk space)"},
        {FormatText(kStatusBarFormat, 3, 1, 2) +
             StatusNoteOf(FormatText(kCookieLinesSkippedMoreFormat, "/c.txt", "4, 5", 2)) +
             kJournalFailedNote,
         "Downloads [ done: 3  failed: 1 ]  retry passes left: 2 - cookies file “/c.txt”: skipped "
         "line 4, 5 (and 2 more) - cannot write the journal (check the free disk space)"},
        {FormatText(kCookieFileUnreadableFormat, "/c.txt"),
         "cannot read the cookies file “/c.txt”"},
        {FormatText(kRunTitleFormat, 4, 10), "(4/10) Downloading - Kuren"},
        {kAppTitle, "Kuren"},
        {kHtmlFetchStatus, "Extracting URLs from the page"},
        {kDiskFullText, "The download was stopped because the disk is full."},
        {FormatText(kHtmlFetchErrorFormat, "ｴﾗｰ(500)"),
         "An error occurred (ｴﾗｰ(500)).\nTry again?"},
        {"http://h/a.jpg", "http://h/a.jpg"},
    };
    // Each case compares the whole translated string, so a missing separator or note fails the
    // test.
    for (const Case& c : cases) {
        EXPECT_EQ(CoreText(c.made).toStdString(), c.shown);
    }
    // ShownText handles the message about the chosen storage folder, keeping the folder as given
    // and translating the words around it.
    EXPECT_EQ(ShownText(FormatText(kStorageFolderChosenFormat, "/home/u")).toStdString(),
              "Downloaded files will be saved in /home/u.\nTo change this, use Settings > "
              "Environment.");
}

// The panel's labels must show English for the status lines the worker builds.
TEST_F(EnglishTest, ThePanelShowsTheWorkersLinesInEnglish) {
    CDownloadPanel panel;
    PanelFigures figures;
    // The receive line is built with kUntitled in place of a file name, which must show as "(no
    // name)".
    figures.statusLine = FormatText(kReceiveLineFormat, kUntitled);
    // An empty snapshot leaves the progress figures without a known total, shown as "0 / unknown".
    ComputeFigures(figures, ProgressSnapshot{});
    panel.ShowFigures(figures);
    QStringList texts;
    // All label texts are collected, because the test does not depend on which label holds which
    // line.
    for (QLabel* label : panel.findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains("Receiving: (no name)")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("0 / unknown")) << texts.join('|').toStdString();
    // A second status line is shown through the same panel to check that the labels are updated.
    figures.statusLine = FormatText(kWaitingLineFormat, 7);
    panel.ShowFigures(figures);
    // The list is cleared before collecting again, so the earlier "Receiving" text cannot satisfy
    // the new check.
    texts.clear();
    for (QLabel* label : panel.findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains("Waiting (7 s left)")) << texts.join('|').toStdString();
}

}  // namespace
}  // namespace kuren
