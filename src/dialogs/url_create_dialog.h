#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "dialogs/dialog_common.h"
#include "harvest/url_generator.h"
#include "settings/session_state.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kuren {

// The numbered URL generator "URL作成". It opens with the remembered numbers and a pre-fill
// from the clipboard text the caller gives. exec() returns QDialog::Accepted after "作成(&O)";
// Urls() then holds the URLs to append, ascending, and Remembered() the digit count and range
// to open with next time, which the caller keeps for the session.
class CUrlCreateDialog final : public QDialog {
    Q_OBJECT

  public:
    CUrlCreateDialog(const UrlGeneratorMemory& remembered, const std::string& clipboardText,
                     QWidget* parent = nullptr);

    const UrlGeneratorMemory& Remembered() const { return remembered_; }
    const std::vector<std::string>& Urls() const { return urls_; }

    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }

    // Controls, for tests.
    QLineEdit* prefixEdit() const { return prefix_; }
    QLineEdit* fromEdit() const { return from_; }
    QLineEdit* toEdit() const { return to_; }
    QComboBox* digitsList() const { return digits_; }
    QLineEdit* suffixEdit() const { return suffix_; }
    QListWidget* testList() const { return test_; }
    QPushButton* tryButton() const { return try_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    UrlGeneratorValues ReadValues() const;
    // The URLs of the values, or nothing after showing why they are refused.
    bool Generate(std::vector<std::string>& urls, UrlGeneratorRange& range);
    void Try();
    void Create();

    UrlGeneratorMemory remembered_;
    std::vector<std::string> urls_;
    MessageSink sink_ = ShowMessageBox;

    QLineEdit* prefix_;
    QLineEdit* from_;
    QLineEdit* to_;
    QComboBox* digits_;
    QLineEdit* suffix_;
    QListWidget* test_;
    QPushButton* try_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace kuren
