/*
 * Runs the workers of one pass and routes what they post. When no window posters are given,
 * QueuePoster objects push manager events (target -1) and per-worker panel events (target = worker
 * index) into one locked queue. RunToEnd drains that queue on the calling thread, passing manager
 * events to the subclass's HandleManagerEvent and panel events to HandlePanelEvent. AddWorker
 * grows workers_ and figures_ together, so one index addresses both. Stopping marks the run
 * stopped through CollectWorkers, then cancels each running worker.
 */
#include "engine/run/run_driver.h"

#include <utility>

#include "engine/run/download_job.h"
#include "engine/run/run_events.h"
#include "settings/app_settings.h"

namespace kuren {

void CRunEventQueue::Push(Entry entry) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        entries_.push_back(entry);
    }
    // Notified after the lock is released, so the woken taker does not at once block on the mutex
    // still held here.
    ready_.notify_one();
}

CRunEventQueue::Entry CRunEventQueue::Take() {
    std::unique_lock<std::mutex> lock(lock_);
    // The predicate guards against spurious wakeups; entries leave in the order they were pushed.
    ready_.wait(lock, [this] { return !entries_.empty(); });
    Entry entry = entries_.front();
    entries_.pop_front();
    return entry;
}

class CRunDriver::QueuePoster final : public Poster {
  public:
    // A target of -1 sends events to the run owner's handler; 0 and up to that worker's panel.
    QueuePoster(CRunEventQueue& queue, int target) : queue_(queue), target_(target) {}
    void Post(RunEvent event) override { queue_.Push({target_, event}); }

  private:
    CRunEventQueue& queue_;
    int target_;
};

CRunDriver::CRunDriver(CUrlList& list, const CAppSettings& settings, Poster* managerPoster,
                       std::function<void(const std::string&)> onStatusBar,
                       std::function<int()> passesLeft)
    : list_(list),
      settings_(settings),
      shared_(settings),
      windowManagerPoster_(managerPoster),
      onStatusBar_(std::move(onStatusBar)),
      passesLeft_(std::move(passesLeft)) {
    // Exactly one of windowManagerPoster_ and ownManagerPoster_ is set from here on, which
    // ManagerPoster relies on.
    if (windowManagerPoster_ == nullptr) {
        ownManagerPoster_ = std::make_unique<QueuePoster>(queue_, -1);
    }
}

// The workers reach only what this class holds, so joining here is early enough.
CRunDriver::~CRunDriver() {
    for (auto& worker : workers_) {
        worker->RequestCancel();
    }
    for (auto& worker : workers_) {
        worker->Join();
    }
}

void CRunDriver::AddWorker(WorkerSetup setup, Poster* panel,
                           std::shared_ptr<HtmlFetchContext> htmlContext,
                           int startDelayMilliseconds) {
    // Taken before the push below, so this worker's queue target equals its index in workers_ and
    // figures_.
    const int index = WorkerCount();
    if (panel == nullptr) {
        ownPanelPosters_.push_back(std::make_unique<QueuePoster>(queue_, index));
        panel = ownPanelPosters_.back().get();
    }
    setup.run = &run_;
    setup.settings = &shared_;
    setup.cookies = cookies_;
    setup.manager = &ManagerPoster();
    setup.panel = panel;
    auto ticket = run_.TakeNextEntry();
    auto settings = shared_.Get();
    auto job = CDownloadJob::Build(ticket->url, ticket->row, std::move(htmlContext),
                                   ticket->referer, *settings);
    workers_.push_back(std::make_unique<CTransferWorker>(std::move(setup), std::move(job),
                                                         startDelayMilliseconds));
    // Keeps figures_ the same length as workers_, which HandlePanelEvent indexes in step.
    figures_.emplace_back();
}

void CRunDriver::StartWorkers() {
    for (auto& worker : workers_) {
        worker->Start();
    }
}

Poster& CRunDriver::ManagerPoster() {
    return windowManagerPoster_ != nullptr ? *windowManagerPoster_ : *ownManagerPoster_;
}

void CRunDriver::EndRun(Poster* mainWindow, RunEvent event) {
    ended_ = true;
    if (mainWindow != nullptr) {
        mainWindow->Post(event);
    }
}

void CRunDriver::HandlePanelEvent(int worker, RunEvent event) {
    // Indices from the queue that match no worker are ignored, not used to index.
    if (worker < 0 || worker >= WorkerCount()) {
        return;
    }
    PanelFigures& figures = figures_[static_cast<size_t>(worker)];
    CTransferWorker& source = *workers_[static_cast<size_t>(worker)];
    switch (event) {
        case RunEvent::PanelProgress:
            ++refreshCount_;
            ComputeFigures(figures, source.progress().Snapshot());
            break;
        case RunEvent::PanelReset:
            ResetFigures(figures);
            break;
        case RunEvent::PanelStatus:
            // One status line is taken per PanelStatus event; an event finding none leaves the old
            // line shown.
            if (auto line = source.statusLines().TakeNext()) {
                figures.statusLine = std::move(*line);
            }
            break;
        // PanelClose and all other events change no figures here.
        default:
            break;
    }
}

void CRunDriver::RunToEnd() {
    // With a window poster, the window handles the events, so there is no queue to drain.
    if (workers_.empty() || windowManagerPoster_ != nullptr) {
        return;
    }
    // ended_ is private and only EndRun sets it, so this loop ends once a handled event leads to
    // EndRun.
    while (!ended_) {
        const CRunEventQueue::Entry entry = queue_.Take();
        if (entry.target < 0) {
            HandleManagerEvent(entry.event);
        } else {
            HandlePanelEvent(entry.target, entry.event);
        }
    }
    for (auto& worker : workers_) {
        worker->Join();
    }
}

std::vector<CTransferWorker*> CRunDriver::CollectWorkers() {
    std::vector<CTransferWorker*> running;
    // With no live worker, the run is not marked stopped and the list stays empty.
    if (run_.liveWorkers.load() <= 0) {
        return running;
    }
    run_.runStopped = true;
    for (auto& worker : workers_) {
        // At most kMaxConnections workers are returned, even when more are running.
        if (worker->IsRunning() && static_cast<int>(running.size()) < kMaxConnections) {
            running.push_back(worker.get());
        }
    }
    return running;
}

void CRunDriver::CancelAll() {
    for (CTransferWorker* worker : CollectWorkers()) {
        worker->RequestCancel();
    }
}

void CRunDriver::RefreshStatusBar() {
    if (onStatusBar_) {
        // Passes left come from the callback when given, else from the KONJOU setting.
        onStatusBar_(run_.StatusBarText(passesLeft_ ? passesLeft_() : settings_.konjouCount));
    }
}

}  // namespace kuren
