// The command handlers of the main window.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include "engine/run/command_ids.h"
#include "mainwindow/command_table.h"
#include "mainwindow/dialog_commands.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/run_control.h"
#include "mainwindow/url_list_view.h"
#include "mainwindow/wait_cursor.h"

namespace kuren {

void CMainDialog::ExecuteCommand(int id) {
    if (destroyed_) {
        return;
    }
    const CommandInfo* info = FindCommand(id);
    if (info != nullptr && Busy() && info->busy == BusyRule::Refused) {
        return;
    }
    if (HandleSettingCommand(id)) {
        return;
    }
    switch (id) {
        case ID_DROP_ARRIVED:
            OnDropArrived();
            return;
        case ID_RUN_ENDED:
            run_->EndOfRun(RunEndReason::Finished);
            return;
        case ID_SHOW_MESSAGE:
            run_->EndOfRun(RunEndReason::EndedWithMessage);
            return;
        case ID_TAKE_HANDOVER:
            run_->HandoverArrived();
            return;
        case ID_START_BUTTON:
        case ID_DOWNLOAD_START:
            run_->StartDownload();
            return;
        case ID_DOWNLOAD_STOP:
            run_->StopRule();
            return;
        case ID_OK:
            if (Busy()) {
                run_->StopRule();
            } else {
                close();
            }
            return;
        case ID_SHOW_DOWNLOAD_WINDOW:
            run_->ShowManagerWindow();
            return;
        case ID_COPY:
            Copy();
            return;
        case ID_CLIPBOARD_BUTTON:
        case ID_PASTE:
            if (!Busy()) {
                Paste();
            }
            return;
        case ID_EXTRACT_MANUAL:
            if (!Busy()) {
                ExtractManually();
            }
            return;
        case ID_EXTRACT_OPTIONS:
            OpenExtractOptions();
            return;
        default:
            break;
    }
    if (dialogCommands_->Execute(id)) {
        return;
    }
    if (!Busy()) {
        HandleListCommand(id);
    }
}

// Radio groups and the always-on-top switch: they change settings, never the rows.
bool CMainDialog::HandleSettingCommand(int id) {
    CAppSettings& settings = context_.settings;
    if (id >= ID_CONNECTIONS_1 && id <= ID_CONNECTIONS_5) {
        settings.connectionCount = id - (ID_CONNECTIONS_1 - 1);
        SetMarks();
        SaveEnv();
    } else if (id >= ID_KONJOU_0 && id <= ID_KONJOU_5) {
        settings.konjouCount = id - ID_KONJOU_0;
        SetMarks();
        run_->RefreshStatusBar();
        SaveEnv();
    } else if (id >= ID_COMPLETION_NOTHING && id <= ID_COMPLETION_SHUT_DOWN) {
        const CompletionAction actions[] = {CompletionAction::Nothing, CompletionAction::HangUp,
                                            CompletionAction::HangUpAndShutDown};
        context_.session.completionAction = actions[id - ID_COMPLETION_NOTHING];
        SetMarks();
    } else if (id == ID_AUTOSAVE_ON || id == ID_AUTOSAVE_OFF) {
        context_.session.autosaveList = id == ID_AUTOSAVE_ON;
        SetMarks();
    } else if (id == ID_TOP_MOST) {
        settings.envFlags ^= EnvTopMost;
        bool visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, settings.Has(EnvTopMost));
        if (visible) {
            show();  // changing the flag hides the window
        }
        SetMarks();
        SaveEnv();
    } else {
        return false;
    }
    return true;
}

// The list operations; only while idle.
void CMainDialog::HandleListCommand(int id) {
    switch (id) {
        case ID_UNDO_DELETE:
            if (list_.CanUndo() && commands_->Action(ID_UNDO_DELETE)->isEnabled()) {
                CWaitCursor wait;
                list_.UndoDelete();
            }
            break;
        case ID_DELETE: {
            CWaitCursor wait;
            list_.DeleteSelected(Selection());
            break;
        }
        case ID_CLEAR_ALL: {
            CWaitCursor wait;
            list_.ClearAll();
            break;
        }
        case ID_REMOVE_DUPLICATES: {
            CWaitCursor wait;
            list_.RemoveDuplicates();
            break;
        }
        case ID_SELECT_ALL:
            Select(list_.SelectAll());
            break;
        case ID_SHUFFLE_SORT: {
            CWaitCursor wait;
            list_.ShuffleSort();
            break;
        }
        case ID_ENABLE_ROWS:
        case ID_DISABLE_ROWS: {
            CWaitCursor wait;
            CUrlListBatch batch(list_);
            list_.SetEnabled(Selection(), id == ID_ENABLE_ROWS ? StateNew : StateDisabled);
            break;
        }
        default:
            break;
    }
}

void CMainDialog::Paste() {
    CWaitCursor wait;
    QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) {
        list_.PasteUrls(text.toStdString());
    }
}

void CMainDialog::Copy() {
    std::optional<std::string> text = list_.CopySelected(Selection());
    if (text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
    }
}

void CMainDialog::ExtractManually() {
    std::optional<std::string> url =
        prompts_->ExtractOptionsDialog(ExtractDialogUse::Manual, {}, context_.extractOptions);
    if (url) {
        run_->StartHtmlFetch(*url);
    }
}

void CMainDialog::OpenExtractOptions() {
    prompts_->ExtractOptionsDialog(ExtractDialogUse::SettingsOnly, {}, context_.extractOptions);
}

}  // namespace kuren
