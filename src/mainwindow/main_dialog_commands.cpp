// The command and run-event handlers of the main window.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include "engine/window/run_event_post.h"
#include "mainwindow/command_table.h"
#include "mainwindow/dialog_commands.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/run_control.h"
#include "mainwindow/url_list_view.h"
#include "mainwindow/wait_cursor.h"

namespace kuren {

// Run events that arrive after the window is destroyed are dropped. RunEnded ends the run as
// Finished and MessageQueued as EndedWithMessage; any other event leaves the run as it is.
void CMainDialog::HandleRunEvent(RunEvent event) {
    if (destroyed_) {
        return;
    }
    if (event == RunEvent::RunEnded) {
        run_->EndOfRun(RunEndReason::Finished);
    } else if (event == RunEvent::MessageQueued) {
        run_->EndOfRun(RunEndReason::EndedWithMessage);
    }
}

// The command passes through these steps in order until one takes it: the destroyed check, the
// busy refusal, the radio groups, the window's own commands, the dialog commands, and last the
// list operations.
void CMainDialog::ExecuteCommand(Command command) {
    if (destroyed_) {
        return;
    }
    const CommandInfo* info = FindCommand(command);
    // A command with no entry in the command table has no busy rule, so it is not refused here and
    // is not treated as a radio choice.
    if (info != nullptr && Busy() && info->busy == BusyRule::Refused) {
        return;
    }
    if (info != nullptr && info->choice != CommandChoice::None) {
        // The radio value comes from the command set, so each entry of a group carries its own
        // number.
        Choose(info->choice, commands_->Value(command));
        return;
    }
    switch (command) {
        case Command::TopMost:
            ToggleTopMost();
            return;
        case Command::DownloadStart:
            run_->StartDownload();
            return;
        case Command::DownloadStop:
            run_->StopRule();
            return;
        case Command::Exit:
            // While a run is on, Exit only stops the run; the window stays open, and an Exit given
            // once the run is over closes it.
            if (Busy()) {
                run_->StopRule();
            } else {
                close();
            }
            return;
        case Command::ShowDownloadWindow:
            run_->ShowManagerWindow();
            return;
        case Command::Copy:
            Copy();
            return;
        case Command::Paste:
            Paste();
            return;
        case Command::ExtractManual:
            ExtractManually();
            return;
        case Command::ExtractOptions:
            OpenExtractOptions();
            return;
        default:
            break;
    }
    // The dialog commands see every command that did not match above; true means they took it.
    if (dialogCommands_->Execute(command)) {
        return;
    }
    // A command that nobody took while a run is on is dropped, not queued.
    if (!Busy()) {
        HandleListCommand(command);
    }
}

// The radio groups: they change settings, never the rows.
void CMainDialog::Choose(CommandChoice choice, int value) {
    CAppSettings& settings = context_.settings;
    switch (choice) {
        case CommandChoice::Connections:
            settings.connectionCount = value;
            SetMarks();
            SaveEnv();
            break;
        case CommandChoice::KonjouPasses:
            settings.konjouCount = value;
            SetMarks();
            // Changing the pass count also resets the passes still left in the run control, so the
            // new count is applied at once.
            run_->SetPassesLeft(value);
            SaveEnv();
            break;
        // Session choices: not saved.
        case CommandChoice::Completion:
            // The value is cast unchecked, so the command set must only give numbers that are
            // valid CompletionAction values.
            context_.session.completionAction = static_cast<CompletionAction>(value);
            SetMarks();
            break;
        case CommandChoice::Autosave:
            context_.session.autosaveList = value != 0;
            SetMarks();
            break;
        case CommandChoice::None:
            break;
    }
}

void CMainDialog::ToggleTopMost() {
    CAppSettings& settings = context_.settings;
    // The XOR flips the flag, and Has reads the new state back for the window hint.
    settings.envFlags ^= EnvTopMost;
    bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, settings.Has(EnvTopMost));
    if (visible) {
        show();  // changing the flag hides the window
    }
    SetMarks();
    SaveEnv();
}

// The list operations; only while idle.
void CMainDialog::HandleListCommand(Command command) {
    switch (command) {
        case Command::UndoDelete:
            // Undo also needs the menu action to be enabled, so the list having an undo step is
            // not enough.
            if (list_.CanUndo() && commands_->Action(Command::UndoDelete)->isEnabled()) {
                CWaitCursor wait;
                list_.UndoDelete();
            }
            break;
        case Command::Delete: {
            CWaitCursor wait;
            list_.DeleteSelected(Selection());
            break;
        }
        case Command::ClearAll: {
            CWaitCursor wait;
            list_.ClearAll();
            break;
        }
        case Command::RemoveDuplicates: {
            CWaitCursor wait;
            list_.RemoveDuplicates();
            break;
        }
        case Command::SelectAll:
            Select(list_.SelectAll());
            break;
        case Command::ShuffleSort: {
            CWaitCursor wait;
            list_.ShuffleSort();
            break;
        }
        case Command::EnableRows:
        case Command::DisableRows: {
            CWaitCursor wait;
            CUrlListBatch batch(list_);
            // Enabling puts rows back to New; disabling sets them to Disabled. Both act on the
            // current selection.
            list_.SetEnabled(Selection(),
                             command == Command::EnableRows ? UrlState::New : UrlState::Disabled);
            break;
        }
        default:
            break;
    }
}

void CMainDialog::Paste() {
    CWaitCursor wait;
    QString text = QGuiApplication::clipboard()->text();
    // Empty clipboard text leaves the list untouched.
    if (!text.isEmpty()) {
        list_.PasteUrls(text.toStdString());
    }
}

void CMainDialog::Copy() {
    std::optional<std::string> text = list_.CopySelected(Selection());
    // With no text back from the list, the clipboard keeps what it held.
    if (text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
    }
}

void CMainDialog::ExtractManually() {
    // Manual use starts with no given URL. A URL comes back only when the user ended the dialog
    // with the run button, and only then is an HTML fetch started.
    std::optional<std::string> url =
        prompts_->ExtractOptionsDialog(ExtractDialogUse::Manual, {}, context_.extractOptions);
    if (url) {
        run_->StartHtmlFetch(*url);
    }
}

void CMainDialog::OpenExtractOptions() {
    // The returned URL is ignored; only the options the user confirmed are kept in the context.
    prompts_->ExtractOptionsDialog(ExtractDialogUse::SettingsOnly, {}, context_.extractOptions);
}

}  // namespace kuren
