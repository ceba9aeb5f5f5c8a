/*
 * Exercises the URL-making dialog: its prefill from remembered numbers and a clipboard URL, the
 * Try button that fills the test list, its refusals, the Create button that hands back the URLs,
 * and the range probe. The dialog keeps its own numbers in Remembered(), changed only by a
 * successful Create, and the caller's UrlGeneratorMemory stays as it was. FakeProber implements
 * IRangeProber, so a test decides when the probe reports progress and when it ends.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dialog_test_util.h"
#include "dialogs/range_prober.h"
#include "dialogs/url_create_dialog.h"

namespace kuren {
namespace {

using test::Click;
using test::TypeOver;

// Returns the texts of the list's rows in row order, so a whole list can be compared at once.
QStringList Items(QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items.append(list->item(i)->text());
    }
    return items;
}

TEST(UrlCreateDialogTest, OpensWithRememberedNumbersAndTheClipboardUrl) {
    struct Case {
        const char* clipboard;
        const char* prefix;
        const char* suffix;
        const char* from;
        const char* to;
        const char* digits;
    } cases[] = {
        {"", "", "", "7", "9", "3"},
        {"not a url", "", "", "7", "9", "3"},
        {"http://h/img[0005-0012].gif", "http://h/img", ".gif", "5", "12", "4"},
        {"http://h/p[001-120].jpg\r\nhttp://x/", "http://h/p", ".jpg", "1", "120", "3"},
        {"http://h/z[1234567-2].png", "http://h/z", ".png", "1234567", "2", "6"},
        {"http://h/a[1-b].jpg", "http://h/a[1-b]", ".jpg", "7", "9", "3"},
        {"http://h/pic01.jpg", "http://h/pic01", ".jpg", "7", "9", "3"},
        {"http://h/list.cgi?page=1", "http://h/list.cgi?page=1", "", "7", "9", "3"},
        {"http://h/dir/", "http://h/dir/", "", "7", "9", "3"},
        {"http://h", "http://h/", "", "7", "9", "3"},
    };
    UrlGeneratorMemory remembered;
    remembered.from = 7;
    remembered.to = 9;
    remembered.digits = 3;
    // A clipboard URL with a valid [from-to] range fills every field, with the digit count taken
    // from the numbers' width and capped at 6 (1234567 shows 6). Any other URL only splits prefix
    // from suffix at its extension, or gains a slash when bare, and the remembered 7, 9 and 3
    // stay.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        CUrlCreateDialog dialog(remembered, c.clipboard);
        EXPECT_EQ(dialog.prefixEdit()->text(), QString::fromUtf8(c.prefix));
        EXPECT_EQ(dialog.suffixEdit()->text(), QString::fromUtf8(c.suffix));
        EXPECT_EQ(dialog.fromEdit()->text(), c.from);
        EXPECT_EQ(dialog.toEdit()->text(), c.to);
        EXPECT_EQ(dialog.digitsList()->currentText(), c.digits);
    }
}

TEST(UrlCreateDialogTest, TryFillsTheTestListWithoutRemembering) {
    UrlGeneratorMemory remembered;
    CUrlCreateDialog dialog(remembered, "");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("URL作成"));
    EXPECT_EQ(dialog.digitsList()->count(), 6);
    TypeOver(dialog.prefixEdit(), "http://h/p");
    TypeOver(dialog.fromEdit(), "10");
    TypeOver(dialog.toEdit(), "1");
    TypeOver(dialog.suffixEdit(), ".jpg");
    // From 10 down to 1 still lists ascending, 1 to 10, each padded to the two digits the dialog
    // opened with.
    Click(dialog.tryButton());
    QStringList expected;
    for (int n = 1; n <= 10; ++n) {
        expected.append(QStringLiteral("http://h/p%1.jpg").arg(n, 2, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(Items(dialog.testList()), expected);
    EXPECT_TRUE(dialog.isVisible());
    // Try leaves Remembered() at 1 and 10, not the 10 and 1 just typed.
    EXPECT_EQ(dialog.Remembered().from, 1);
    EXPECT_EQ(dialog.Remembered().to, 10);

    dialog.digitsList()->setCurrentIndex(0);
    TypeOver(dialog.fromEdit(), "123");
    TypeOver(dialog.toEdit(), "123");
    Click(dialog.tryButton());
    EXPECT_EQ(Items(dialog.testList()), QStringList{"http://h/p123.jpg"});
}

TEST(UrlCreateDialogTest, RefusalsShowTheirMessageAndLeaveTheTestListEmpty) {
    struct Case {
        const char* prefix;
        const char* from;
        const char* to;
        std::string message;
    } cases[] = {
        {"", "1", "2", "URL前半がありません。"},
        {"http://h/", "0", "1001", "数値の範囲が1000を超えています。"},
        {"http://h/", "1001", "0", "数値の範囲が1000を超えています。"},
        {"http://h/", "", "5", "整数を入力してください。"},
        {"http://h/", "1", "", "整数を入力してください。"},
        {"", "", "", "整数を入力してください。"},
    };
    // Each row fails both Try and OK with one message, so the message is recorded twice. An empty
    // number is reported before an empty prefix, as the last row shows. A span of 0 to 1001 is
    // refused, while 0 to 1000 is accepted in the next test.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " " + c.from + " " + c.to);
        test::MessageRecorder recorder;
        CUrlCreateDialog dialog(UrlGeneratorMemory{}, "http://h/a01.jpg");
        dialog.SetMessageSink(recorder.Sink());
        dialog.show();
        // A first, good Try fills ten rows from the clipboard URL, so the later count of 0 shows
        // that a refusal clears the list.
        Click(dialog.tryButton());
        EXPECT_EQ(dialog.testList()->count(), 10);
        TypeOver(dialog.prefixEdit(), c.prefix);
        TypeOver(dialog.fromEdit(), c.from);
        TypeOver(dialog.toEdit(), c.to);
        Click(dialog.tryButton());
        EXPECT_EQ(dialog.testList()->count(), 0);
        Click(dialog.okButton());
        EXPECT_EQ(recorder.messages, (std::vector<std::string>{c.message, c.message}));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.prefixEdit()->text(), QString::fromUtf8(c.prefix));
        EXPECT_EQ(dialog.suffixEdit()->text(), ".jpg");
        EXPECT_TRUE(dialog.Urls().empty());
    }
}

TEST(UrlCreateDialogTest, CreateRemembersTheNumbersAsTypedAndHandsBackTheUrls) {
    UrlGeneratorMemory remembered;
    CUrlCreateDialog dialog(remembered, "http://h/p[1-3].jpg");
    dialog.show();
    TypeOver(dialog.fromEdit(), "1000");
    TypeOver(dialog.toEdit(), "0");
    dialog.digitsList()->setCurrentIndex(3);
    // Return in the suffix field triggers Create. The numbers 1000 and 0 give 1001 URLs, p0000.jpg
    // to p1000.jpg, padded to the 4 digits that index 3 selects.
    QTest::keyClick(dialog.suffixEdit(), Qt::Key_Return);  // the default button is "作成(&O)"
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.Urls().size(), 1001u);
    EXPECT_EQ(dialog.Urls().front(), "http://h/p0000.jpg");
    EXPECT_EQ(dialog.Urls().back(), "http://h/p1000.jpg");
    // Remembered() keeps the numbers in the order typed, while the caller's memory still holds its
    // from of 1.
    EXPECT_EQ(dialog.Remembered().from, 1000);
    EXPECT_EQ(dialog.Remembered().to, 0);
    EXPECT_EQ(dialog.Remembered().digits, 4);
    EXPECT_EQ(remembered.from, 1);
}

TEST(UrlCreateDialogTest, CancelKeepsTheRememberedValues) {
    UrlGeneratorMemory remembered;
    CUrlCreateDialog dialog(remembered, "");
    dialog.show();
    TypeOver(dialog.prefixEdit(), "http://h/");
    TypeOver(dialog.fromEdit(), "50");
    Click(dialog.cancelButton());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancelling discards the typed 50, so from stays at 1 and no URLs are handed back.
    EXPECT_EQ(dialog.Remembered().from, 1);
    EXPECT_TRUE(dialog.Urls().empty());
    EXPECT_EQ(test::TabOrder(&dialog),
              (std::vector<QWidget*>{dialog.prefixEdit(), dialog.fromEdit(), dialog.toEdit(),
                                     dialog.digitsList(), dialog.probeButton(), dialog.suffixEdit(),
                                     dialog.testList(), dialog.tryButton(), dialog.okButton(),
                                     dialog.cancelButton()}));
}

// Answers the dialog's probe when the test says so.
class FakeProber final : public IRangeProber {
  public:
    // Records each pattern and keeps both callbacks, replacing any earlier ones, until Finish or
    // Cancel.
    void Start(const RangeProbePattern& pattern, Progress progress, Finished finished) override {
        started.push_back(pattern);
        progress_ = std::move(progress);
        finished_ = std::move(finished);
    }
    // Counts the call and drops both callbacks, so running() turns false.
    void Cancel() override {
        ++cancels;
        progress_ = nullptr;
        finished_ = nullptr;
    }
    void Report(int requests) { progress_(requests); }
    void Finish(const RangeProbeResult& result) {
        // The callback is moved out before it runs, so running() is already false while the dialog
        // handles the result.
        Finished finished = std::move(finished_);
        finished(result);
    }
    bool running() const { return static_cast<bool>(finished_); }

    std::vector<RangeProbePattern> started;
    int cancels = 0;

  private:
    Progress progress_;
    Finished finished_;
};

// Builds a probe result with the given end and range; the request count is always 16.
RangeProbeResult Ended(RangeProbeEnd end, int64_t first = 0, int64_t last = 0) {
    RangeProbeResult result;
    result.end = end;
    result.first = first;
    result.last = last;
    result.requests = 16;
    return result;
}

TEST(UrlCreateDialogTest, ProbeFillsTheNumbersAndTheTestListButAddsNothing) {
    FakeProber prober;
    UrlGeneratorMemory remembered;
    CUrlCreateDialog dialog(remembered, "http://h/p[001-120].jpg", &prober);
    dialog.show();
    EXPECT_EQ(dialog.probeButton()->text(), QStringLiteral("範囲を調べる"));
    EXPECT_TRUE(dialog.probeButton()->toolTip().contains(QStringLiteral("欠番")));
    TypeOver(dialog.fromEdit(), "120");
    TypeOver(dialog.toEdit(), "1");
    // From and to were typed as 120 and 1, yet the probe starts at 1, the lower of the two. The
    // prefix, the digit width of 3 and the suffix come from the clipboard pattern.
    Click(dialog.probeButton());
    ASSERT_EQ(prober.started.size(), 1u);
    EXPECT_EQ(prober.started[0].prefix, "http://h/p");
    EXPECT_EQ(prober.started[0].digits, 3);
    EXPECT_EQ(prober.started[0].suffix, ".jpg");
    EXPECT_EQ(prober.started[0].start, 1);
    // While it runs, the pattern stays as it was started.
    EXPECT_FALSE(dialog.prefixEdit()->isEnabled());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    prober.Report(7);
    EXPECT_EQ(dialog.probeStatus()->text(), QStringLiteral("調べています... 7 回目"));

    // A found range of 1 to 97 replaces the numbers and fills the test list as Try does. Nothing
    // is handed back and Remembered() is untouched until OK, which then returns all 97 URLs.
    prober.Finish(Ended(RangeProbeEnd::Found, 1, 97));
    EXPECT_EQ(dialog.fromEdit()->text(), "1");
    EXPECT_EQ(dialog.toEdit()->text(), "97");
    ASSERT_EQ(dialog.testList()->count(), 97);
    EXPECT_EQ(dialog.testList()->item(96)->text(), "http://h/p097.jpg");
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.Urls().empty());
    EXPECT_EQ(dialog.Remembered().to, remembered.to);

    Click(dialog.okButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Urls().size(), 97u);
}

TEST(UrlCreateDialogTest, ProbeSaysWhyNoRangeWasFoundAndKeepsTheNumbers) {
    RangeProbeResult stopped = Ended(RangeProbeEnd::Stopped);
    // Stopping at number 16 names that URL, padded to three digits as p016.jpg.
    stopped.stoppedAt = 16;
    stopped.stop = TransferStatus{TransferOutcome::HttpError, "403"};
    struct Case {
        RangeProbeResult result;
        QString text;
    } cases[] = {
        {Ended(RangeProbeEnd::StartMissing),
         QStringLiteral("範囲が見つかりません: 開始番号のURLがありません（http://h/p001.jpg）")},
        {Ended(RangeProbeEnd::AllAlike),
         QStringLiteral("範囲が見つかりません: サーバーはない番号にも同じ答えを返します")},
        {stopped, QStringLiteral("範囲が見つかりません: ｴﾗｰ(403)（http://h/p016.jpg）")},
    };
    // Each way of finding no range puts its reason in the status line and keeps the clipboard's 1
    // to 120 with an empty test list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        FakeProber prober;
        CUrlCreateDialog dialog(UrlGeneratorMemory{}, "http://h/p[001-120].jpg", &prober);
        dialog.show();
        Click(dialog.probeButton());
        prober.Finish(c.result);
        EXPECT_EQ(dialog.probeStatus()->text(), c.text);
        EXPECT_EQ(dialog.fromEdit()->text(), "1");
        EXPECT_EQ(dialog.toEdit()->text(), "120");
        EXPECT_EQ(dialog.testList()->count(), 0);
    }
}

TEST(UrlCreateDialogTest, ProbeCanBeCancelledAndEndsWithTheDialog) {
    FakeProber prober;
    {
        CUrlCreateDialog dialog(UrlGeneratorMemory{}, "http://h/p[001-120].jpg", &prober);
        dialog.show();
        // While a probe runs, its button stops it. A second click cancels once and restores the
        // button, OK and the numbers.
        Click(dialog.probeButton());
        EXPECT_EQ(dialog.probeButton()->text(), QStringLiteral("中止"));
        Click(dialog.probeButton());
        EXPECT_EQ(prober.cancels, 1);
        EXPECT_EQ(dialog.probeButton()->text(), QStringLiteral("範囲を調べる"));
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        EXPECT_EQ(dialog.toEdit()->text(), "120");

        // Cancelling the dialog cancels a running probe. Destroying the dialog at the closing
        // brace cancels the probe started after it was shown again, which makes three cancels.
        Click(dialog.probeButton());
        Click(dialog.cancelButton());
        EXPECT_EQ(prober.cancels, 2);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        dialog.show();
        Click(dialog.probeButton());
    }
    EXPECT_EQ(prober.cancels, 3);  // a probe still running ends with the dialog
    EXPECT_FALSE(prober.running());

    test::MessageRecorder recorder;
    CUrlCreateDialog refused(UrlGeneratorMemory{}, "", &prober);
    refused.SetMessageSink(recorder.Sink());
    refused.show();
    // With an empty prefix the probe is refused with the same message as Try before anything
    // starts, so the started count stays at the three from above.
    Click(refused.probeButton());
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"URL前半がありません。"});
    EXPECT_EQ(prober.started.size(), 3u);

    // A dialog made without a prober offers no probe.
    CUrlCreateDialog without(UrlGeneratorMemory{}, "");
    EXPECT_FALSE(without.probeButton()->isEnabled());
}

}  // namespace
}  // namespace kuren
