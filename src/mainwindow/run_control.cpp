#include "mainwindow/run_control.h"

#include <QCoreApplication>

#include "engine/run/worker_stop_list.h"
#include "engine/window/command_event.h"
#include "mainwindow/command_table.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/wait_cursor.h"
#include "settings/app_settings.h"

namespace kuren {

CRunControl::CRunControl(CMainDialog& dialog) : dialog_(dialog) {}

CRunControl::~CRunControl() = default;

bool CRunControl::EnterBusy() {
    if (manager_) {
        return false;
    }
    CWaitCursor wait;
    busyLook_ = true;
    dialog_.SetBusyLook(true);
    messages_.clear();
    RunTexts texts;
    texts.setTitle = [this](const std::string& title) {
        dialog_.setWindowTitle(QString::fromStdString(title));
    };
    texts.setStatus = [this](const std::string& text) { dialog_.SetStatusText(text); };
    const RunManagerFactory& factory = dialog_.context_.makeManager;
    manager_ = factory(&dialog_, &messages_, std::move(texts));
    ++runsStarted_;
    return true;
}

void CRunControl::LeaveBusy() {
    busyLook_ = false;
    dialog_.SetBusyLook(false);
}

void CRunControl::StartDownload() {
    if (manager_) {
        return;
    }
    CWaitCursor wait;
    CUrlList& list = dialog_.List();
    if (!dialog_.context_.settings.Has(EnvNoAutoShuffle)) {
        list.ShuffleSort();
    }
    if (!EnterBusy()) {
        return;
    }
    // Marking 100 000 rows as waiting reaches the view as one change.
    CUrlListBatch batch(list);
    manager_->StartRun();
}

void CRunControl::StartHtmlFetch(const std::string& url) {
    CWaitCursor wait;
    if (!EnterBusy()) {
        return;
    }
    dialog_.setWindowTitle(QString::fromUtf8(kHtmlFetchTitle));
    manager_->StartHtmlFetch(url);
}

int CRunControl::RemainingRows() const {
    const CUrlList& list = dialog_.List();
    int count = 0;
    for (int row = 0; row < list.RowCount(); ++row) {
        count += list.IsEligible(row) ? 1 : 0;
    }
    return count;
}

void CRunControl::EndOfRun(RunEndReason reason) {
    if (!manager_ || terminating_) {
        return;
    }
    CWaitCursor wait;
    MainDialogContext& context = dialog_.context_;
    if (reason == RunEndReason::Stop) {
        // The manager stays until it reports the end; hand-overs wait for that end too, so
        // that no row moves under a worker that is still running.
        CWorkerStopList workers = manager_->CollectWorkers();
        dialog_.Prompts().ShowCancelling(workers);
        return;
    }
    dialog_.showNormal();
    dialog_.dropsAccepted_ = true;
    dialog_.SetStatusText(kDropHintText);
    int passDecrement = 1;
    if (handoverPending_) {
        dialog_.TakeHandoversNow();
        handoverPending_ = false;
        context.settings.konjouCount = ReadKonjouCount(context.settingsPath);
        passDecrement = 0;
    }
    bool stopped = manager_->RunStopped();
    manager_.reset();
    if (reason == RunEndReason::EndedWithMessage || stopped) {
        LeaveBusy();
        if (reason == RunEndReason::EndedWithMessage) {
            ShowRunMessage();
        }
        return;
    }
    if (context.settings.konjouCount > 0 && RemainingRows() > 0) {
        context.settings.konjouCount -= passDecrement;
        dialog_.SetMarks();
        PostCommand(&dialog_, ID_DOWNLOAD_START);
        return;
    }
    if (context.settings.Has(EnvRemoveEmptyFolders) && context.removeEmptyFolders) {
        context.removeEmptyFolders(context.settings.storageFolder);
    }
    std::optional<std::string> report =
        context.finishRun ? context.finishRun(context.session) : std::nullopt;
    if (!report) {
        LeaveBusy();
        dialog_.close();
        return;
    }
    dialog_.setWindowTitle(QString::fromUtf8(kCompletedTitle));
    if (context.settings.Has(EnvNoCompletionDialog)) {
        LeaveBusy();
        return;
    }
    if (dialog_.Prompts().ShowCompletion(*report) == CompletionChoice::Redownload) {
        PostCommand(&dialog_, ID_DOWNLOAD_START);
        return;
    }
    LeaveBusy();
}

void CRunControl::ShowRunMessage() {
    if (messages_.empty()) {
        return;
    }
    RunMessage first = messages_.front();
    messages_.clear();
    IMainPrompts& prompts = dialog_.Prompts();
    if (first.kind == RunMessageOk) {
        prompts.Message(first.text, PromptIcon::Exclamation);
        return;
    }
    if (!prompts.AskYesNo(first.text, PromptIcon::Exclamation)) {
        return;
    }
    MainDialogContext& context = dialog_.context_;
    const std::vector<std::string>& history = context.session.extractionHistory;
    std::string tried = history.empty() ? std::string() : history.front();
    if (first.kind == RunMessageOpenOptions) {
        dialog_.OpenExtractOptions();
    } else if (first.kind == RunMessageRetry) {
        std::optional<std::string> url =
            prompts.ExtractOptionsDialog(ExtractDialogUse::GivenUrl, tried, context.extractOptions);
        if (url) {
            StartHtmlFetch(*url);
        }
    } else if (first.kind == RunMessageAddPageUrl && !tried.empty()) {
        dialog_.List().AddUrl(tried);
    }
}

void CRunControl::StopRule() {
    if (!manager_) {
        return;
    }
    if (dialog_.Prompts().AskYesNo(kAskStopText, PromptIcon::Exclamation)) {
        EndOfRun(RunEndReason::Stop);
    }
}

bool CRunControl::CloseRule() {
    if (!manager_) {
        return true;
    }
    if (!dialog_.Prompts().AskYesNo(kAskQuitText, PromptIcon::Exclamation)) {
        return false;
    }
    EndOfRun(RunEndReason::Stop);
    return true;
}

void CRunControl::StopForTermination() {
    if (!manager_) {
        return;
    }
    terminating_ = true;
    manager_->CollectWorkers().CancelAndWait();
    // The results the workers left are written into their rows before the list is saved.
    QCoreApplication::sendPostedEvents(nullptr, CCommandEvent::EventType());
    manager_.reset();
    busyLook_ = false;
}

void CRunControl::HandoverArrived() {
    if (manager_) {
        handoverPending_ = true;
        return;
    }
    dialog_.TakeHandoversNow();
}

void CRunControl::RefreshStatusBar() {
    if (manager_) {
        manager_->RefreshStatusBar();
    }
}

void CRunControl::ShowManagerWindow() {
    if (manager_) {
        manager_->ShowManagerWindow();
    }
}

}  // namespace kuren
