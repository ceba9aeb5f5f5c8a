#pragma once

#include <QDialog>

#include "dialogs/dialog_common.h"
#include "dialogs/small_dialog_checks.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kuren {

// The condition edit "条件編集": which rows to select by their URL, and whether to delete them
// then. exec() returns QDialog::Accepted after "実行(&O)"; Values() then holds the text, the
// condition and the action, which the caller applies to the list.
class CConditionEditDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit CConditionEditDialog(QWidget* parent = nullptr);

    const ConditionEditValues& Values() const { return values_; }

    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }

    // Controls, for tests.
    QComboBox* conditionList() const { return condition_; }
    QLineEdit* textEdit() const { return text_; }
    QComboBox* actionList() const { return action_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    void Execute();

    ConditionEditValues values_;
    MessageSink sink_ = ShowMessageBox;

    QComboBox* condition_;
    QLineEdit* text_;
    QComboBox* action_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace kuren
