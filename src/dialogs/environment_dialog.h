#pragma once

#include <QDialog>

#include "dialogs/dialog_common.h"
#include "dialogs/file_notices.h"
#include "dialogs/settings_checks.h"
#include "settings/app_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kuren {

// The environment dialog "動作環境設定". It edits a copy of the settings; after "保存(&O)"
// (exec() returns QDialog::Accepted) Settings() is the changed copy, which the caller stores;
// the caller's saver has saved it. A check or a save that fails shows its message and keeps the
// dialog open with the input.
class CEnvironmentDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit CEnvironmentDialog(const CAppSettings& settings, QWidget* parent = nullptr);

    const CAppSettings& Settings() const { return settings_; }

    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }
    // Saves the changed copy on "保存"; when that fails the dialog says why and stays open.
    void SetSaver(SettingsSaver saver) { saver_ = std::move(saver); }
    void SetFolderPicker(FolderPicker picker) { picker_ = std::move(picker); }
    void SetFilePicker(FilePicker picker) { filePicker_ = std::move(picker); }

    // Controls, for tests.
    QLineEdit* timeoutEdit() const { return timeout_; }
    QLineEdit* waitEdit() const { return wait_; }
    QLineEdit* folderEdit() const { return folder_; }
    QPushButton* browseButton() const { return browse_; }
    QComboBox* dropDialogList() const { return dropDialog_; }
    QCheckBox* noCompletionCheck() const { return noCompletion_; }
    QCheckBox* noShuffleCheck() const { return noShuffle_; }
    QCheckBox* noLocationCheck() const { return noLocation_; }
    QCheckBox* noDecodeCheck() const { return noDecode_; }
    QComboBox* userAgentList() const { return userAgent_; }
    QLineEdit* acceptLanguageEdit() const { return acceptLanguage_; }
    QCheckBox* keepAliveCheck() const { return keepAlive_; }
    QCheckBox* notifyCheck() const { return notify_; }
    QCheckBox* cdNameCheck() const { return cdName_; }
    QLineEdit* cookieFileEdit() const { return cookieFile_; }
    QPushButton* cookieBrowseButton() const { return cookieBrowse_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    EnvironmentValues ReadValues() const;
    void WriteValues(const EnvironmentValues& values);
    void Browse();
    void BrowseCookieFile();
    void Save();

    CAppSettings settings_;
    MessageSink sink_ = ShowMessageBox;
    SettingsSaver saver_;
    FolderPicker picker_ = PickFolder;
    FilePicker filePicker_ = PickFile;

    QLineEdit* timeout_;
    QLineEdit* wait_;
    QLineEdit* folder_;
    QPushButton* browse_;
    QComboBox* dropDialog_;
    QCheckBox* noCompletion_;
    QCheckBox* noShuffle_;
    QCheckBox* noLocation_;
    QCheckBox* noDecode_;
    QComboBox* userAgent_;
    QLineEdit* acceptLanguage_;
    QCheckBox* keepAlive_;
    QCheckBox* notify_;
    QCheckBox* cdName_;
    QLineEdit* cookieFile_;
    QPushButton* cookieBrowse_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace kuren
