#pragma once

#include <QDialog>

#include <string>

#include "dialogs/dialog_common.h"

class QLineEdit;
class QPushButton;

namespace kuren {

// The Referer setting "Referer設定". It opens with the clipboard's URL, if its text (given by
// the caller) starts with one. exec() returns QDialog::Accepted after "OK"; Text() is then the
// Referer for the selected rows (empty clears it), which the caller applies.
class CRefererDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit CRefererDialog(const std::string& clipboardText, QWidget* parent = nullptr);

    const std::string& Text() const { return text_; }

    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }

    // Controls, for tests.
    QLineEdit* refererEdit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    void Confirm();

    std::string text_;
    MessageSink sink_ = ShowMessageBox;

    QLineEdit* edit_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace kuren
