#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kuren {

class CUrlList;

// The rows of a finished run, as the completion report counts them.
struct CompletionCounts {
    int succeeded = 0;      // states 1, 3 and 4 whose status is not "-"
    int failed = 0;         // state 2
    int notDownloaded = 0;  // state 0
};

CompletionCounts CountCompletion(const CUrlList& list);

// The report text followed by the re-download hint, or by the all-done sentence when every
// row succeeded.
std::string CompletionMessage(const std::string& reportText, const CompletionCounts& counts);

// The download-complete report. exec() returns kRedownload for "再ﾀﾞｳﾝﾛｰﾄﾞ(&R)" (the caller then
// starts a new run) and QDialog::Accepted for "確認(&O)".
class CCompletionDialog final : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kRedownload = 1059;

    CCompletionDialog(const std::string& reportText, const CompletionCounts& counts,
                      QWidget* parent = nullptr);

    QPlainTextEdit* messageField() const { return message_; }
    QLabel* succeededLabel() const { return succeeded_; }
    QLabel* failedLabel() const { return failed_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* redownloadButton() const { return redownload_; }

  private:
    QPlainTextEdit* message_;
    QLabel* succeeded_;
    QLabel* failed_;
    QPushButton* ok_;
    QPushButton* redownload_;
};

}  // namespace kuren
