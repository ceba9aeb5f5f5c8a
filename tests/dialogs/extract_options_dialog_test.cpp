/*
 * Drives CExtractOptionsDialog through its Manual, SettingsOnly and GivenUrl modes. It checks the
 * values the controls open with, and how the group checks and the any-extension check enable the
 * extension edits. It checks what each button validates and the typeFlags it hands back, how the
 * URL history is kept, and when a given URL runs without the dialog being shown. Make builds each
 * dialog from the fixture's options and routes message boxes to a sink. The sink records the text
 * and calls onMessage if set, so a test can react while the dialog is still up.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cerrno>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/extract_options_dialog.h"
#include "settings/extract_options.h"

namespace kuren {
namespace {

using History = std::vector<std::string>;

// Indices passed to groupCheck and groupEdit. The loop in GroupControlsFollowTheirChecks shows
// five groups, 0 through 4.
constexpr int kImage = 0;
constexpr int kHtml = 1;
constexpr int kArchive = 3;
constexpr int kOther = 4;

class ExtractDialogTest : public ::testing::Test {
  protected:
    // A dialog whose messages are recorded instead of shown.
    std::unique_ptr<CExtractOptionsDialog> Make(ExtractDialogMode mode, History history = {},
                                                int dropDialogMode = 2,
                                                const std::string& givenUrl = {}) {
        // dropDialogMode defaults to 2, which the GivenUrl test treats as always showing the
        // dialog.
        auto dialog = std::make_unique<CExtractOptionsDialog>(mode, options, std::move(history),
                                                              dropDialogMode, givenUrl);
        dialog->SetMessageSink([this](QWidget* parent, const std::string& text) {
            messages.push_back(text);
            if (onMessage) {
                onMessage(parent);
            }
        });
        return dialog;
    }

    CExtractOptions options;
    std::vector<std::string> messages;
    // Receives the message box's parent, so a test can inspect or close the dialog at the moment
    // of the message.
    std::function<void(QWidget*)> onMessage;
};

TEST_F(ExtractDialogTest, OpensWithTheValuesOfTheOptions) {
    struct Case {
        uint32_t type;
        int fileKind;
        int follow;
    };
    // The expected group checks and edit texts are the same for every value, so only the two list
    // indices vary with typeFlags here.
    for (const Case c : {Case{0x11, 0, 0}, Case{0x12, 1, 0}, Case{0x13, 2, 0}, Case{0x810, 3, 0},
                         Case{0x2001 | 0x10, 0, 1}}) {
        SCOPED_TRACE(c.type);
        options.typeFlags = c.type;
        auto dialog = Make(ExtractDialogMode::SettingsOnly);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "抽出ｵﾌﾟｼｮﾝ");
        EXPECT_EQ(dialog->fileKindList()->currentIndex(), c.fileKind);
        EXPECT_EQ(dialog->followList()->currentIndex(), c.follow);
        EXPECT_TRUE(dialog->groupCheck(kImage)->isChecked());
        EXPECT_FALSE(dialog->groupCheck(kHtml)->isChecked());
        EXPECT_TRUE(dialog->groupEdit(kImage)->isEnabled());
        EXPECT_FALSE(dialog->groupEdit(kHtml)->isEnabled());
        EXPECT_EQ(dialog->groupEdit(kImage)->text().toStdString(), ".gif;.jpg;.jpeg");
        EXPECT_EQ(dialog->groupEdit(kArchive)->text().toStdString(), ".zip;.lzh");
    }
    // Checks the caption of file-kind item 3 in Manual mode.
    EXPECT_EQ(Make(ExtractDialogMode::Manual)->fileKindList()->itemText(3).toStdString(),
              "埋め込みFLASH/動画/音楽");
}

TEST_F(ExtractDialogTest, GroupControlsFollowTheirChecks) {
    auto dialog = Make(ExtractDialogMode::Manual);
    // The any-extension check disables all five group checks and edits, but their checked state is
    // kept.
    dialog->anyExtensionCheck()->click();
    for (int group = 0; group < 5; ++group) {
        EXPECT_FALSE(dialog->groupCheck(group)->isEnabled()) << group;
        EXPECT_FALSE(dialog->groupEdit(group)->isEnabled()) << group;
    }
    EXPECT_TRUE(dialog->groupCheck(kImage)->isChecked());  // values are kept
    // After it is unchecked again, each edit follows only its own group check: the image and other
    // groups are on, the HTML group stays off.
    dialog->anyExtensionCheck()->click();
    dialog->groupCheck(kOther)->click();
    EXPECT_TRUE(dialog->groupEdit(kOther)->isEnabled());
    EXPECT_TRUE(dialog->groupEdit(kImage)->isEnabled());
    EXPECT_FALSE(dialog->groupEdit(kHtml)->isEnabled());
    dialog->groupCheck(kImage)->click();
    EXPECT_FALSE(dialog->groupEdit(kImage)->isEnabled());
}

TEST_F(ExtractDialogTest, ManualAndSettingsOnlyModes) {
    auto manual = Make(ExtractDialogMode::Manual, {"http://a/1.htm", "http://b/2.htm"});
    EXPECT_TRUE(manual->urlBox()->isEnabled());
    EXPECT_TRUE(manual->executeButton()->isEnabled());
    EXPECT_TRUE(manual->executeButton()->isDefault());
    EXPECT_EQ(manual->urlBox()->count(), 2);
    EXPECT_EQ(manual->UrlText(), "http://a/1.htm");

    auto settingsOnly = Make(ExtractDialogMode::SettingsOnly, {"http://a/1.htm"});
    EXPECT_FALSE(settingsOnly->urlBox()->isEnabled());
    EXPECT_FALSE(settingsOnly->executeButton()->isEnabled());
    EXPECT_TRUE(settingsOnly->saveOnlyButton()->isEnabled());
}

// One press of a button on an open dialog: the message it shows and whether it closed.
struct PressCase {
    const char* name;
    std::function<void(CExtractOptionsDialog&)> edit;
    bool saveOnly;
    // An empty string means the press is expected to close the dialog.
    const char* message;  // "" when it closes
    uint32_t type;        // TYPE stored on success
};

TEST_F(ExtractDialogTest, ChecksOfTheButtons) {
    // Unchecking the only checked group, or leaving the empty other group alone, is refused. The
    // any-extension check passes with no group. An index of -1 in the file-kind list gives the
    // internal-error message. An ftp URL is refused for execute, while a nonsense URL passes with
    // save-only.
    const PressCase cases[] = {
        {"defaults", [](CExtractOptionsDialog&) {}, false, "", 0x11},
        {"no group checked", [](CExtractOptionsDialog& d) { d.groupCheck(kImage)->click(); }, false,
         "拡張子が指定されていません。", 0},
        {"empty other group alone",
         [](CExtractOptionsDialog& d) {
             d.groupCheck(kImage)->click();
             d.groupCheck(kOther)->click();
         },
         true, "拡張子が指定されていません。", 0},
        {"any extension without groups",
         [](CExtractOptionsDialog& d) {
             d.groupCheck(kImage)->click();
             d.anyExtensionCheck()->click();
         },
         false, "", 0x1001},
        {"embedded media alone",
         [](CExtractOptionsDialog& d) { d.fileKindList()->setCurrentIndex(3); }, false, "", 0x810},
        {"links and images, linked pages, digits",
         [](CExtractOptionsDialog& d) {
             d.fileKindList()->setCurrentIndex(2);
             d.followList()->setCurrentIndex(1);
             d.digitCheck()->click();
         },
         false, "", 0x6013},
        {"no file kind chosen",
         [](CExtractOptionsDialog& d) { d.fileKindList()->setCurrentIndex(-1); }, true,
         "内部エラーです。", 0},
        {"not an http or https URL",
         [](CExtractOptionsDialog& d) { d.urlBox()->setEditText("ftp://h/page.htm"); }, false,
         "URLに誤りがあります。", 0},
        {"save only ignores the URL",
         [](CExtractOptionsDialog& d) {
             d.urlBox()->setEditText("nonsense");
             d.groupCheck(kArchive)->click();
         },
         true, "", 0x91},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const History before = {"http://old/x.htm"};
        auto dialog = Make(ExtractDialogMode::Manual, before);
        // Each case starts from a valid URL, so only the case's own edit can cause a refusal.
        dialog->urlBox()->setEditText("http://h/page.htm");
        dialog->show();
        c.edit(*dialog);
        (c.saveOnly ? dialog->saveOnlyButton() : dialog->executeButton())->click();
        if (*c.message != '\0') {
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
            EXPECT_TRUE(dialog->isVisible());
            continue;
        }
        EXPECT_TRUE(messages.empty());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), c.saveOnly ? CExtractOptionsDialog::kSaveOnly
                                               : static_cast<int>(QDialog::Accepted));
        EXPECT_EQ(dialog->Options().typeFlags, c.type);
        // Save-only leaves the history as it was. Execute puts the page URL in front of the older
        // entries.
        if (c.saveOnly) {
            EXPECT_EQ(dialog->History(), before);
        } else {
            EXPECT_EQ(dialog->History(), (History{"http://h/page.htm", "http://old/x.htm"}));
        }
    }
}

// "設定保存のみ(&S)" that cannot write the file says so and stays open.
TEST_F(ExtractDialogTest, SaveOnlyThatFailsKeepsTheDialogOpen) {
    auto dialog = Make(ExtractDialogMode::SettingsOnly);
    FileWriteResult answer{"/w/KUREN.INI", EROFS};
    std::vector<CExtractOptions> saved;
    // The saver stands in for writing the file. It records what would be saved and returns the
    // result of the shared answer.
    dialog->SetSaver([&](const CExtractOptions& changed) {
        saved.push_back(changed);
        return answer;
    });
    dialog->show();
    dialog->groupCheck(kHtml)->click();
    dialog->saveOnlyButton()->click();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].typeFlags, 0x31u);
    // The message gives the file path and the text for EROFS, joined with \r\n.
    EXPECT_EQ(messages, std::vector<std::string>{"設定を保存できませんでした。\r\nファイル: "
                                                 "/w/KUREN.INI\r\n理由: "
                                                 "読み取り専用のファイルシステムです"});
    EXPECT_TRUE(dialog->isVisible());
    // While the save fails, Options still returns the values the dialog opened with.
    EXPECT_EQ(dialog->Options().typeFlags, 0x11u);  // nothing handed back yet

    // An error of 0 counts as success. The second click closes with kSaveOnly and shows no new
    // message.
    answer.error = 0;
    dialog->saveOnlyButton()->click();
    EXPECT_EQ(dialog->result(), CExtractOptionsDialog::kSaveOnly);
    EXPECT_EQ(dialog->Options().typeFlags, 0x31u);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ExtractDialogTest, HttpsPageUrlIsTaken) {
    messages.clear();
    auto dialog = Make(ExtractDialogMode::Manual);
    dialog->urlBox()->setEditText("https://h/page.htm");
    dialog->show();
    dialog->executeButton()->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->UrlText(), "https://h/page.htm");
}

TEST_F(ExtractDialogTest, CancelHandsNothingBack) {
    auto dialog = Make(ExtractDialogMode::Manual, {"http://a/1.htm"});
    dialog->groupCheck(kArchive)->click();
    // The click is queued until exec's event loop runs. Cancel must leave both the options and the
    // history unchanged.
    QTimer::singleShot(0, dialog->cancelButton(), &QPushButton::click);
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(dialog->Options().typeFlags, options.typeFlags);
    EXPECT_EQ(dialog->History(), History{"http://a/1.htm"});
}

// Running 3 moves it to the front with no duplicate: [3,1,2,4,5]. Running 6 then gives
// [6,3,1,2,4,5], which is cut to five entries by dropping 5, the oldest.
TEST_F(ExtractDialogTest, HistoryKeepsFiveDistinctEntriesMostRecentFirst) {
    History history = {"http://h/1", "http://h/2", "http://h/3", "http://h/4", "http://h/5"};
    for (const char* url : {"http://h/3", "http://h/6"}) {
        auto dialog = Make(ExtractDialogMode::Manual, history);
        dialog->urlBox()->setEditText(url);
        dialog->executeButton()->click();
        EXPECT_EQ(dialog->UrlText(), url);
        history = dialog->History();
    }
    EXPECT_EQ(history,
              (History{"http://h/6", "http://h/3", "http://h/1", "http://h/2", "http://h/4"}));
}

TEST_F(ExtractDialogTest, GivenUrlRunsAtOnceOrWaitsAsTheDropSettingSays) {
    struct Case {
        const char* name;
        int dropDialogMode;
        History history;
        bool runsAtOnce;
    };
    // Mode 0 runs at once and mode 2 always shows. Mode 1 runs at once only when the history entry
    // has the same host as the given URL. With no history, mode 1 shows the dialog.
    const Case cases[] = {
        {"never show", 0, {"http://other/x"}, true},
        {"always show", 2, {"http://host/x"}, false},
        {"same host", 1, {"http://host/x"}, true},
        {"host changed", 1, {"http://other/x"}, false},
        {"no history yet", 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = Make(ExtractDialogMode::GivenUrl, c.history, c.dropDialogMode,
                           "http://host/dir/page.htm");
        bool shown = false;
        // Records whether the dialog was on screen when the event loop first ran, and rejects it
        // so exec returns in the shown cases.
        QTimer::singleShot(0, dialog.get(), [&shown, &dialog] {
            shown = dialog->isVisible();
            dialog->reject();
        });
        const int result = dialog->exec();
        EXPECT_EQ(dialog->UrlText(), "http://host/dir/page.htm");
        if (c.runsAtOnce) {
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_FALSE(shown);
            EXPECT_EQ(dialog->History().front(), "http://host/dir/page.htm");
        } else {
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_TRUE(shown);
        }
    }
}

TEST_F(ExtractDialogTest, AFailedAutomaticRunLeavesTheDialogOpenWithItsMessage) {
    // Links with no extension group fail validation, so the automatic run cannot go ahead.
    options.typeFlags = TypeLinks;  // no group: no usable extension
    auto dialog = Make(ExtractDialogMode::GivenUrl, {}, 0, "http://host/page.htm");
    bool visibleAtMessage = false;
    // The message must come while the dialog is visible. Rejecting here is what ends exec.
    onMessage = [&](QWidget* parent) {
        visibleAtMessage = parent->isVisible();
        static_cast<QDialog*>(parent)->reject();
    };
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(messages, std::vector<std::string>{"拡張子が指定されていません。"});
    EXPECT_TRUE(visibleAtMessage);
    // A failed run adds nothing to the history.
    EXPECT_TRUE(dialog->History().empty());
}

}  // namespace
}  // namespace kuren
