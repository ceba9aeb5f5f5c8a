/*
 * Drives download runs and page fetches for the main window through a run manager made anew for
 * each pass. EnterBusy makes the manager and sets the busy look. EndOfRun adds up the manager's
 * tally, drops the manager, and then either queues a further pass, saves and reports, or leaves
 * the busy state. passesLeft_, tally_ and cookies_ carry over between passes of one run;
 * furtherPassQueued_ tells EnterBusy that a queued DownloadStart continues the same run rather
 * than starting a new one. Hand-overs that arrive during a run are held in handoverPending_ and
 * taken at its end.
 */
#include "mainwindow/run_control.h"

#include <QCoreApplication>
#include <QWidget>

#include "dialogs/window_texts.h"
#include "engine/http/cookie_jar.h"
#include "engine/run/worker_stop_list.h"
#include "engine/window/run_event_post.h"
#include "mainwindow/main_prompts.h"
#include "mainwindow/main_window_port.h"
#include "mainwindow/wait_cursor.h"
#include "settings/app_settings.h"

namespace kuren {

CRunControl::CRunControl(IMainWindow& window) : window_(window) {}

CRunControl::~CRunControl() = default;

// Returns false while a manager exists, changing nothing.
bool CRunControl::EnterBusy() {
    if (manager_) {
        return false;
    }
    CWaitCursor wait;
    busyLook_ = true;
    window_.SetBusyLook(true);
    messages_.clear();
    // A further pass keeps the passes left, the tally and the cookie jar of the run.
    if (!furtherPassQueued_) {
        passesLeft_ = window_.Context().settings.konjouCount;
        tally_ = {};
        // Once per run, not per pass: cookies the answers set stay for the further passes.
        cookies_ = std::make_shared<CCookieJar>();
        const std::string& cookieFile = window_.Context().settings.cookieFile;
        if (!cookieFile.empty()) {
            cookies_->LoadFile(cookieFile);
        }
    }
    furtherPassQueued_ = false;
    RunTexts texts;
    texts.setTitle = [this](const std::string& title) { window_.SetTitle(title); };
    texts.setStatus = [this](const std::string& text) { window_.SetStatusText(text); };
    texts.passesLeft = [this] { return passesLeft_; };
    texts.cookies = cookies_;
    const RunManagerFactory& factory = window_.Context().makeManager;
    // The manager is given messages_ to fill; ShowRunMessage reads it after the run.
    manager_ = factory(window_.Widget(), &messages_, std::move(texts));
    ++runsStarted_;
    return true;
}

void CRunControl::LeaveBusy() {
    busyLook_ = false;
    furtherPassQueued_ = false;
    window_.SetBusyLook(false);
}

void CRunControl::StartDownload() {
    if (manager_) {
        return;
    }
    CWaitCursor wait;
    CUrlList& list = window_.List();
    if (!window_.Context().settings.Has(EnvNoAutoShuffle)) {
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
    window_.SetTitle(kHtmlFetchTitle);
    manager_->StartHtmlFetch(url);
}

int CRunControl::RemainingRows() const {
    const CUrlList& list = window_.List();
    int count = 0;
    for (int row = 0; row < list.RowCount(); ++row) {
        count += list.IsEligible(row) ? 1 : 0;
    }
    return count;
}

void CRunControl::EndOfRun(RunEndReason reason) {
    // terminating_ is set only by StopForTermination; after that, EndOfRun does nothing.
    if (!manager_ || terminating_) {
        return;
    }
    CWaitCursor wait;
    MainDialogContext& context = window_.Context();
    if (reason == RunEndReason::Stop) {
        // The manager stays until it reports the end; hand-overs wait for that end too, so
        // that no row moves under a worker that is still running.
        CWorkerStopList workers = manager_->CollectWorkers();
        window_.Prompts().ShowCancelling(workers);
        return;
    }
    window_.Widget()->showNormal();
    window_.ShowReadyForDrops();
    int passDecrement = 1;
    // A hand-over taken here rereads the pass count from the settings file, and this pass does not
    // use one up.
    if (handoverPending_) {
        window_.TakeHandoversNow();
        handoverPending_ = false;
        context.settings.konjouCount = ReadKonjouCount(context.settingsPath);
        passesLeft_ = context.settings.konjouCount;
        window_.SetMarks();
        passDecrement = 0;
    }
    bool stopped = manager_->RunStopped();
    const RunTally pass = manager_->Tally();
    tally_.succeeded += pass.succeeded;
    // succeeded adds up over all passes; failed holds only the latest pass's count.
    tally_.failed = pass.failed;
    manager_.reset();
    // A message or a stopped run ends the whole run: no further pass and no completion report.
    if (reason == RunEndReason::EndedWithMessage || stopped) {
        window_.SaveListAfterRun();
        LeaveBusy();
        if (reason == RunEndReason::EndedWithMessage) {
            ShowRunMessage();
        }
        return;
    }
    // Example: konjouCount 2 with rows left gives passesLeft_ 1, then 0 after the second pass, so
    // a third pass can run and the fourth is not queued.
    if (passesLeft_ > 0 && RemainingRows() > 0) {
        passesLeft_ -= passDecrement;
        furtherPassQueued_ = true;
        // Queued rather than called, so this handler returns first; the busy look stays on, and
        // EnterBusy sees the flag and keeps the run's state.
        window_.QueueCommand(Command::DownloadStart);
        return;
    }
    window_.SaveListAfterRun();
    if (context.settings.notifyRunEnd && context.notifyRunEnded) {
        context.notifyRunEnded(tally_);
    }
    if (context.settings.Has(EnvRemoveEmptyFolders) && context.removeEmptyFolders) {
        context.removeEmptyFolders(context.settings.storageFolder);
    }
    std::optional<std::string> report =
        context.finishRun ? context.finishRun(context.session) : std::nullopt;
    // No finishRun, or a finishRun that gives no report, closes the window.
    if (!report) {
        LeaveBusy();
        window_.Widget()->close();
        return;
    }
    window_.SetTitle(kCompletedTitle);
    if (context.settings.Has(EnvNoCompletionDialog)) {
        LeaveBusy();
        return;
    }
    // A redownload keeps the busy look on; furtherPassQueued_ is false, so EnterBusy starts a
    // fresh run with a new pass count, tally and cookie jar.
    if (window_.Prompts().ShowCompletion(*report) == CompletionChoice::Redownload) {
        window_.QueueCommand(Command::DownloadStart);
        return;
    }
    LeaveBusy();
}

void CRunControl::ShowRunMessage() {
    if (messages_.empty()) {
        return;
    }
    // Only the first message is shown; the others are dropped with it.
    RunMessage first = messages_.front();
    messages_.clear();
    IMainPrompts& prompts = window_.Prompts();
    if (first.kind == RunMessageKind::Ok) {
        prompts.Message(first.text, PromptIcon::Exclamation);
        return;
    }
    if (!prompts.AskYesNo(first.text, PromptIcon::Exclamation)) {
        return;
    }
    MainDialogContext& context = window_.Context();
    const std::vector<std::string>& history = context.session.extractionHistory;
    // tried is the first entry of the history, or empty when there is none.
    std::string tried = history.empty() ? std::string() : history.front();
    if (first.kind == RunMessageKind::OpenOptions) {
        // The dialog's result is not used here; it only edits and saves the options.
        prompts.ExtractOptionsDialog(ExtractDialogUse::SettingsOnly, {}, context.extractOptions);
    } else if (first.kind == RunMessageKind::Retry) {
        std::optional<std::string> url =
            prompts.ExtractOptionsDialog(ExtractDialogUse::GivenUrl, tried, context.extractOptions);
        if (url) {
            StartHtmlFetch(*url);
        }
    } else if (first.kind == RunMessageKind::AddPageUrl && !tried.empty()) {
        window_.List().AddUrl(tried);
    }
}

void CRunControl::StopRule() {
    if (!manager_) {
        return;
    }
    if (window_.Prompts().AskYesNo(kAskStopText, PromptIcon::Exclamation)) {
        EndOfRun(RunEndReason::Stop);
    }
}

bool CRunControl::CloseRule() {
    if (!manager_) {
        return true;
    }
    if (!window_.Prompts().AskYesNo(kAskQuitText, PromptIcon::Exclamation)) {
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
    // No question is asked: the workers are cancelled and waited for.
    manager_->CollectWorkers().CancelAndWait();
    // The results the workers left are written into their rows before the list is saved.
    QCoreApplication::sendPostedEvents(nullptr, CRunEventEvent::EventType());
    manager_.reset();
    busyLook_ = false;
}

void CRunControl::HandoverArrived() {
    // Held until EndOfRun, which takes it and rereads the pass count.
    if (manager_) {
        handoverPending_ = true;
        return;
    }
    window_.TakeHandoversNow();
}

void CRunControl::RefreshStatusBar() {
    if (manager_) {
        manager_->RefreshStatusBar();
    }
}

void CRunControl::SetPassesLeft(int passes) {
    // The status bar is only refreshed while a run manager exists.
    passesLeft_ = passes;
    RefreshStatusBar();
}

void CRunControl::ShowManagerWindow() {
    if (manager_) {
        manager_->ShowManagerWindow();
    }
}

}  // namespace kuren
