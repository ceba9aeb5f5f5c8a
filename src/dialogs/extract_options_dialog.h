#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog_common.h"
#include "dialogs/file_notices.h"
#include "harvest/extract_filter.h"
#include "settings/extract_options.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kuren {

// How the extraction options dialog opens.
enum class ExtractDialogMode {
    Manual,        // "抽出手動実行・履歴": URL box and "実行(&E)" enabled, no URL given
    SettingsOnly,  // "抽出ｵﾌﾟｼｮﾝ" and the "set the options?" follow-up: URL box disabled
    GivenUrl,      // a drop or the retry follow-up: may execute at once without showing
};

// The extraction options dialog "抽出ｵﾌﾟｼｮﾝ". It edits a copy of the options and of the
// extraction history and hands the changed copies back; the caller stores and saves them.
// exec() returns QDialog::Accepted for "実行(&E)" (then UrlText() is the page to fetch),
// kSaveOnly for "設定保存のみ(&S)", QDialog::Rejected for "ｷｬﾝｾﾙ(&C)". In the given-URL mode,
// when DANDDDLG says so, exec() executes at once and returns without showing the dialog unless
// a check fails.
class CExtractOptionsDialog final : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kSaveOnly = 32771;

    // Shows a message with an OK button; the default is a message box titled "ｸﾚﾝ".
    using MessageSink = ::kuren::MessageSink;

    // `dropDialogMode` is DANDDDLG; `givenUrl` is used in the given-URL mode only.
    CExtractOptionsDialog(ExtractDialogMode mode, const CExtractOptions& options,
                          std::vector<std::string> history, int dropDialogMode,
                          const std::string& givenUrl = {}, QWidget* parent = nullptr);

    int exec() override;

    // Valid after OK or kSaveOnly.
    const CExtractOptions& Options() const { return options_; }
    // The history after OK (most recent first, at most five).
    const std::vector<std::string>& History() const { return history_; }
    // The URL box text as typed.
    std::string UrlText() const;

    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }
    // Saves the options on "設定保存のみ(&S)"; when that fails the dialog says why and stays
    // open. Without a saver the caller saves after kSaveOnly.
    void SetSaver(OptionsSaver saver) { saver_ = std::move(saver); }

    // Controls, for tests.
    QComboBox* urlBox() const { return url_; }
    QComboBox* fileKindList() const { return fileKind_; }
    QComboBox* followList() const { return follow_; }
    QCheckBox* groupCheck(int group) const { return groupChecks_[group]; }
    QLineEdit* groupEdit(int group) const { return groupEdits_[group]; }
    QCheckBox* anyExtensionCheck() const { return anyExtension_; }
    QCheckBox* digitCheck() const { return digit_; }
    QPushButton* executeButton() const { return execute_; }
    QPushButton* saveOnlyButton() const { return saveOnly_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    void WriteValues(const ExtractDialogValues& values);
    ExtractDialogValues ReadValues() const;
    void ApplyGroupEnabling();
    std::string TryExecute();  // the message of a failed check, empty on success
    void Execute();
    void SaveOnly();
    void ShowMessage(const std::string& text);

    ExtractDialogMode mode_;
    CExtractOptions options_;
    std::vector<std::string> history_;
    bool runAtOnce_ = false;
    MessageSink sink_;
    OptionsSaver saver_;

    QComboBox* url_;
    QComboBox* fileKind_;
    QComboBox* follow_;
    QCheckBox* groupChecks_[5];
    QLineEdit* groupEdits_[5];
    QCheckBox* anyExtension_;
    QCheckBox* digit_;
    QPushButton* execute_;
    QPushButton* saveOnly_;
    QPushButton* cancel_;
};

}  // namespace kuren
