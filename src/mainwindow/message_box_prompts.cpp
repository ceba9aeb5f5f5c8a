/*
 * Puts the main window's prompts on screen as Qt message boxes and the program's own dialogs, each
 * modal over one parent widget. Each prompt builds its box or dialog on the stack, runs exec() and
 * turns the result into the prompt interface's own value. The extraction options prompt is the
 * only one with side effects: it writes the dialog's values back into the caller's options, saves
 * them to the settings path and copies the dialog's history into the session. The settings,
 * session and list are held by reference, so they must outlive the prompts object.
 */
#include "mainwindow/message_box_prompts.h"

#include <QMessageBox>
#include <string>

#include "dialogs/cancelling_dialog.h"
#include "dialogs/completion_dialog.h"
#include "dialogs/core_texts.h"
#include "dialogs/dialog_common.h"
#include "dialogs/extract_options_dialog.h"
#include "dialogs/file_notices.h"
#include "dialogs/window_texts.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "settings/session_state.h"

namespace kuren {

namespace {

// PromptIcon::None, and any value the switch does not name, falls through to NoIcon.
QMessageBox::Icon BoxIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Exclamation:
            return QMessageBox::Warning;
        case PromptIcon::Stop:
            return QMessageBox::Critical;
        case PromptIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// SettingsOnly, and any value the switch does not name, ends in the dialog's settings-only mode.
ExtractDialogMode DialogMode(ExtractDialogUse use) {
    switch (use) {
        case ExtractDialogUse::GivenUrl:
            return ExtractDialogMode::GivenUrl;
        case ExtractDialogUse::Manual:
            return ExtractDialogMode::Manual;
        case ExtractDialogUse::SettingsOnly:
            break;
    }
    return ExtractDialogMode::SettingsOnly;
}

// Apart from the session it was handed, optionsSaveFailed_ is the only state it changes from one
// call to the next.
class CMessageBoxPrompts final : public IMainPrompts {
  public:
    CMessageBoxPrompts(QWidget* parent, const CAppSettings& settings, CSessionState& session,
                       std::string settingsPath, const CUrlList& list)
        : parent_(parent),
          settings_(settings),
          session_(session),
          settingsPath_(std::move(settingsPath)),
          list_(list) {}

    void Message(const std::string& text, PromptIcon icon) override {
        QMessageBox box(BoxIcon(icon), CoreText(kAppTitle), ShownText(text), QMessageBox::Ok,
                        parent_);
        box.exec();
    }

    bool AskYesNo(const std::string& text, PromptIcon icon) override {
        QMessageBox box(BoxIcon(icon), CoreText(kAppTitle), ShownText(text),
                        QMessageBox::Yes | QMessageBox::No, parent_);
        // Closing the box any way other than Yes, such as with Escape, counts as No.
        return box.exec() == QMessageBox::Yes;
    }

    CompletionChoice ShowCompletion(const std::string& text) override {
        CCompletionDialog dialog(text, CountCompletion(list_), parent_);
        // Any result other than the redownload code, closing the window included, counts as
        // Closed.
        return dialog.exec() == CCompletionDialog::kRedownload ? CompletionChoice::Redownload
                                                               : CompletionChoice::Closed;
    }

    void ShowCancelling(CWorkerStopList& workers) override {
        CCancellingDialog notice(std::move(workers), parent_);
        notice.exec();
    }

    std::optional<std::string> ExtractOptionsDialog(ExtractDialogUse use,
                                                    const std::string& givenUrl,
                                                    CExtractOptions& options) override {
        CExtractOptionsDialog dialog(DialogMode(use), options, session_.extractionHistory,
                                     settings_.dropDialogMode, givenUrl, parent_);
        // The saver lets the dialog store the options itself when it ends with kSaveOnly; it
        // captures its own copy of the path, not this object.
        dialog.SetSaver(
            [path = settingsPath_](const CExtractOptions& changed) { return changed.Save(path); });
        int result = dialog.exec();
        // Any other result, such as Rejected, leaves `options` and the session as they were and
        // returns nothing.
        if (result != QDialog::Accepted && result != CExtractOptionsDialog::kSaveOnly) {
            return std::nullopt;
        }
        // From here `options` carries the dialog's values, for both the accepted and the save-only
        // result.
        options = dialog.Options();
        if (result != QDialog::Accepted) {
            return std::nullopt;  // the dialog saved them
        }
        // The run goes ahead with the options either way; a failure to keep them is told once.
        FileWriteResult saved = options.Save(settingsPath_);
        // Example: the first failure shows the message and sets the flag; a second failure in a
        // row shows nothing; a success clears the flag, so the next failure is told again.
        if (!saved && !optionsSaveFailed_) {
            Message(SettingsSaveFailedText(saved), PromptIcon::Exclamation);
        }
        optionsSaveFailed_ = !saved;
        // The history is copied only on the accepted path; a save-only close leaves the session's
        // history as it was.
        session_.extractionHistory = dialog.History();
        return dialog.UrlText();
    }

  private:
    QWidget* parent_;
    const CAppSettings& settings_;
    CSessionState& session_;
    std::string settingsPath_;
    const CUrlList& list_;
    bool optionsSaveFailed_ = false;  // the last save after "実行(&E)" failed and was told
};

}  // namespace

std::unique_ptr<IMainPrompts> MakeMessageBoxPrompts(QWidget* parent, const CAppSettings& settings,
                                                    CSessionState& session,
                                                    std::string settingsPath,
                                                    const CUrlList& list) {
    return std::make_unique<CMessageBoxPrompts>(parent, settings, session, std::move(settingsPath),
                                                list);
}

}  // namespace kuren
