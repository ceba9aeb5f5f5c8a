/*
 * Builds the end-of-run report. CountCompletion tallies list rows by state, and CompletionMessage
 * joins the translated report with a closing sentence. CCompletionDialog shows that message with
 * the success and failure counts. It ends with Accepted from the confirm button or kRedownload
 * from the re-download button. The re-download button is enabled only when some row failed or was
 * never downloaded.
 */
#include "dialogs/completion_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/core_texts.h"
#include "dialogs/dialog_common.h"
#include "engine/transfer_text.h"
#include "platform/translatable.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

constexpr const char* kRedownloadHint = KUREN_TRANSLATE_NOOP(
    "kuren",
    "\r\n今回ダウンロードできなかったURLに対して、今すぐもう一度ダウンロードを実行したい場合は、"
    "「再ダウンロード」ボタンを押してください。");
constexpr const char* kAllDone =
    KUREN_TRANSLATE_NOOP("kuren", "\r\n全てのURLに対して、ダウンロードが成功しました。");

}  // namespace

CompletionCounts CountCompletion(const CUrlList& list) {
    CompletionCounts counts;
    // Rows are visited from the last to the first; the order does not change the totals.
    for (int row = list.RowCount() - 1; row >= 0; --row) {
        const UrlState state = list.GetState(row);
        if (state == UrlState::Failed) {
            ++counts.failed;
        } else if (state == UrlState::New) {
            ++counts.notDownloaded;
        } else if (list.Text(row, UrlColumn::Status) != kRowWaiting) {
            ++counts.succeeded;
        }
    }
    return counts;
}

std::string CompletionMessage(const std::string& reportText, const CompletionCounts& counts) {
    // Example: 3 succeeded, 0 failed and 1 not downloaded gives the re-download hint, because a
    // row that was never downloaded also counts as unfinished.
    const bool allDone = counts.failed == 0 && counts.notDownloaded == 0;
    // Both closing texts begin with CR LF, so they start on a new line under the report.
    return S(CoreText(reportText)) + TrUtf8(allDone ? kAllDone : kRedownloadHint);
}

CCompletionDialog::CCompletionDialog(const std::string& reportText, const CompletionCounts& counts,
                                     QWidget* parent)
    : QDialog(parent),
      message_(new QPlainTextEdit(this)),
      succeeded_(new QLabel(QString::number(counts.succeeded), this)),
      failed_(new QLabel(QString::number(counts.failed), this)),
      ok_(new QPushButton(tr("確認(&O)"), this)),
      redownload_(new QPushButton(tr("再ﾀﾞｳﾝﾛｰﾄﾞ(&R)"), this)) {
    setWindowTitle(tr("ﾀﾞｳﾝﾛｰﾄﾞ完了"));
    message_->setReadOnly(true);
    message_->setPlainText(ShownText(CompletionMessage(reportText, counts)));
    message_->setMinimumWidth(320);
    // Six lines plus 12 pixels of frame. With a 17-pixel line spacing that is 6*17+12 = 114
    // pixels, and longer reports scroll.
    message_->setFixedHeight(message_->fontMetrics().lineSpacing() * 6 + 12);

    auto* frame = new QGroupBox(tr("今回の結果"), this);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(tr("ﾀﾞｳﾝﾛｰﾄﾞが成功したURL数:"), frame), 0, 0);
    grid->addWidget(succeeded_, 0, 1, Qt::AlignRight);
    grid->addWidget(new QLabel(tr("ﾀﾞｳﾝﾛｰﾄﾞできなかったURL数:"), frame), 1, 0);
    grid->addWidget(failed_, 1, 1, Qt::AlignRight);

    const bool allDone = counts.failed == 0 && counts.notDownloaded == 0;
    // Nothing is left to retry when every row succeeded, so the same test that chose the all-done
    // sentence disables the button.
    redownload_->setEnabled(!allDone);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(redownload_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // done(kRedownload) makes exec() return 1059, which differs from Accepted (1) and Rejected
    // (0).
    connect(redownload_, &QPushButton::clicked, this, [this] { done(kRedownload); });
}

}  // namespace kuren
