/*
 * Checks how CountCompletion tallies the URL list into succeeded and failed counts, and how
 * CompletionMessage adds either the retry hint or the all-done sentence to a given headline. It
 * also checks that CCompletionDialog shows those counts, enables its redownload button only when
 * the hint applies, and returns a result per button. Fill rebuilds the list from a table of states
 * and status texts before each case.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

#include "dialogs/completion_dialog.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

// Both sentences start with \r\n, so the expected message is the headline, a line break, then
// exactly one sentence.
constexpr const char* kHint =
    "\r\n今回ダウンロードできなかったURLに対して、今すぐもう一度ダウンロードを実行したい場合は、"
    "「再ダウンロード」ボタンを押してください。";
constexpr const char* kAllDone = "\r\n全てのURLに対して、ダウンロードが成功しました。";

struct RowFill {
    UrlState state;
    const char* status;
};

struct CountCase {
    const char* name;
    std::vector<RowFill> rows;
    int succeeded;
    int failed;
    // True when the hint sentence and an enabled redownload button are expected.
    bool hint;
};

class CompletionTest : public ::testing::Test {
  protected:
    // Clears the list first, so rows from an earlier case never count. Each row gets its own URL
    // from a running counter.
    void Fill(const std::vector<RowFill>& rows) {
        list.ClearAll();
        int n = 0;
        for (const RowFill& fill : rows) {
            const int row = list.AddUrl("http://h/f" + std::to_string(n++));
            list.SetState(row, fill.state);
            list.SetText(row, UrlColumn::Status, fill.status);
        }
    }

    CAppSettings settings;
    CExtractOptions options;
    CUrlList list{settings, options};
};

TEST_F(CompletionTest, CountsTheRowsAndChoosesTheSentence) {
    // Per the table, a New row counts as neither success nor failure but still asks for the hint.
    // A Disabled row showing "-" counts as neither and asks for no hint. Retry and Disabled rows
    // that carry a status text both count as succeeded. An empty list gives zero counts and the
    // all-done sentence.
    const CountCase cases[] = {
        {"all done", {{UrlState::Done, "終了"}, {UrlState::Done, "終了"}}, 2, 0, false},
        {"one failed", {{UrlState::Done, "終了"}, {UrlState::Failed, "ｴﾗｰ(404)"}}, 1, 1, true},
        {"never tried", {{UrlState::Done, "終了"}, {UrlState::New, "-"}}, 1, 0, true},
        {"disabled and untouched",
         {{UrlState::Done, "終了"}, {UrlState::Disabled, "-"}},
         1,
         0,
         false},
        {"retry with a status",
         {{UrlState::Retry, "ﾀｲﾑｱｳﾄ"}, {UrlState::Disabled, "終了"}},
         2,
         0,
         false},
        {"empty list", {}, 0, 0, false},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.rows);
        const CompletionCounts counts = CountCompletion(list);
        EXPECT_EQ(counts.succeeded, c.succeeded);
        EXPECT_EQ(counts.failed, c.failed);
        EXPECT_EQ(CompletionMessage("ダウンロードが完了しました。", counts),
                  std::string("ダウンロードが完了しました。") + (c.hint ? kHint : kAllDone));

        CCompletionDialog dialog("ダウンロードが完了しました。", counts);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "ﾀﾞｳﾝﾛｰﾄﾞ完了");
        EXPECT_EQ(dialog.succeededLabel()->text().toStdString(), std::to_string(c.succeeded));
        EXPECT_EQ(dialog.failedLabel()->text().toStdString(), std::to_string(c.failed));
        EXPECT_EQ(dialog.redownloadButton()->isEnabled(), c.hint);
        EXPECT_TRUE(dialog.messageField()->isReadOnly());
        // The message string uses \r\n, but the text field is expected to show a single \n after
        // the headline.
        EXPECT_TRUE(dialog.messageField()->toPlainText().startsWith(
            QStringLiteral("ダウンロードが完了しました。\n")));
    }
}

TEST_F(CompletionTest, EachButtonGivesItsResult) {
    Fill({{UrlState::Failed, "ﾀｲﾑｱｳﾄ"}});
    const CompletionCounts counts = CountCompletion(list);
    // A pointer to a member getter lets one loop press either button.
    struct Press {
        QPushButton* (CCompletionDialog::*button)() const;
        const char* text;
        int result;
    };
    for (const Press press : {Press{&CCompletionDialog::redownloadButton, "再ﾀﾞｳﾝﾛｰﾄﾞ(&R)",
                                    CCompletionDialog::kRedownload},
                              Press{&CCompletionDialog::okButton, "確認(&O)", QDialog::Accepted}}) {
        CCompletionDialog dialog("ダウンロードが完了しました。", counts);
        QPushButton* button = (dialog.*press.button)();
        EXPECT_EQ(button->text().toStdString(), press.text);
        // The zero-delay timer clicks only once exec's event loop is running. A click made before
        // exec would have nothing to end.
        QTimer::singleShot(0, button, &QPushButton::click);
        EXPECT_EQ(dialog.exec(), press.result);
    }
}

}  // namespace
}  // namespace kuren
