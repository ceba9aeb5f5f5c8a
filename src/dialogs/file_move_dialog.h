#pragma once

#include <QDialog>

#include "dialogs/dialog_common.h"
#include "dialogs/file_notices.h"
#include "dialogs/settings_checks.h"
#include "settings/app_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kuren {

// The file-move dialog "ﾌｧｲﾙの移動設定". It edits a copy of the settings; after "保存(&O)"
// (exec() returns QDialog::Accepted) Settings() is the changed copy, which the caller stores; the
// caller's saver has saved it. The folder label, edit and browse button and the name-prefix check
// are enabled exactly while moving is checked.
class CFileMoveDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit CFileMoveDialog(const CAppSettings& settings, QWidget* parent = nullptr);

    const CAppSettings& Settings() const { return settings_; }

    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }
    // Saves the changed copy on "保存"; when that fails the dialog says why and stays open.
    void SetSaver(SettingsSaver saver) { saver_ = std::move(saver); }
    void SetFolderPicker(FolderPicker picker) { picker_ = std::move(picker); }

    // Controls, for tests.
    QCheckBox* moveCheck() const { return move_; }
    QLabel* folderLabel() const { return folderLabel_; }
    QLineEdit* folderEdit() const { return folder_; }
    QPushButton* browseButton() const { return browse_; }
    QCheckBox* prefixCheck() const { return prefix_; }
    QCheckBox* dropRemovesDoneCheck() const { return dropRemovesDone_; }
    QCheckBox* removeEmptyCheck() const { return removeEmpty_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    void ApplyEnabling();
    void Browse();
    void Save();

    CAppSettings settings_;
    MessageSink sink_ = ShowMessageBox;
    SettingsSaver saver_;
    FolderPicker picker_ = PickFolder;

    QCheckBox* move_;
    QLabel* folderLabel_;
    QLineEdit* folder_;
    QPushButton* browse_;
    QCheckBox* prefix_;
    QCheckBox* dropRemovesDone_;
    QCheckBox* removeEmpty_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace kuren
