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

// The proxy dialog "Proxy設定". It edits a copy of the settings; after "保存(&O)" (exec()
// returns QDialog::Accepted) Settings() is the changed copy, which the caller stores; the
// caller's saver has saved it.
// The server, port and exclusion edits are enabled exactly while "Proxyを使用する" is checked.
class CProxyDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit CProxyDialog(const CAppSettings& settings, QWidget* parent = nullptr);

    const CAppSettings& Settings() const { return settings_; }

    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }
    // Saves the changed copy on "保存"; when that fails the dialog says why and stays open.
    void SetSaver(SettingsSaver saver) { saver_ = std::move(saver); }

    // Controls, for tests.
    QCheckBox* useProxyCheck() const { return useProxy_; }
    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* portEdit() const { return port_; }
    QLineEdit* exclusionEdit() const { return exclusion_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    void ApplyEnabling();
    void Save();

    CAppSettings settings_;
    MessageSink sink_ = ShowMessageBox;
    SettingsSaver saver_;

    QCheckBox* useProxy_;
    QLineEdit* name_;
    QLineEdit* port_;
    QLineEdit* exclusion_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace kuren
