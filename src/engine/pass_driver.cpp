/*
 * Drives one download pass. StartRun checks the storage folder, builds the job list and creates at
 * most five CTransferWorker objects, each seeded with the next entry of the run state. Workers
 * report through Posters. When the caller gives none, QueuePoster objects push (target, id) pairs
 * into a CCommandQueue. RunToEnd drains that queue on the calling thread: target -1 goes to
 * HandleManagerCommand, any other target to HandlePanelCommand. Both handlers share run_,
 * settings_ and figures_, and ended_ is set only when a done result reports the run's end.
 */
#include "engine/pass_driver.h"

#include <algorithm>

#include "engine/command_ids.h"
#include "engine/download_job.h"
#include "engine/storage_path.h"
#include "urllist/url_list.h"

namespace kuren {

// The waiter is woken after the lock is released, so the woken Take does not block at once on a
// mutex still held.
void CCommandQueue::Push(Command command) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        commands_.push_back(command);
    }
    ready_.notify_one();
}

CCommandQueue::Command CCommandQueue::Take() {
    std::unique_lock<std::mutex> lock(lock_);
    // The predicate re-checks emptiness after spurious wakeups. Commands come out in the order
    // they were pushed.
    ready_.wait(lock, [this] { return !commands_.empty(); });
    Command command = commands_.front();
    commands_.pop_front();
    return command;
}

// Tags every posted id with a fixed target: -1 for the manager poster, the worker index for a
// panel poster.
class CPassDriver::QueuePoster final : public Poster {
  public:
    QueuePoster(CCommandQueue& queue, int target) : queue_(queue), target_(target) {}
    void Post(int commandId) override { queue_.Push({target_, commandId}); }

  private:
    CCommandQueue& queue_;
    int target_;
};

CPassDriver::CPassDriver(CUrlList& list, CAppSettings& settings, Options options)
    : list_(list), settings_(settings), options_(std::move(options)), shared_(settings) {
    if (!options_.mover) {
        // The lambda captures this, so a default mover must not be called after the driver is
        // gone.
        options_.mover = [this](const std::string& path) {
            return MoveFinishedFile(settings_, path);
        };
    }
    // An emptied clockText is restored, because HandleManagerCommand calls it without checking.
    if (!options_.clockText) {
        options_.clockText = LocalTimeText;
    }
}

CPassDriver::~CPassDriver() {
    // Every cancel is requested before any join, so the workers wind down together rather than one
    // after another.
    for (auto& worker : workers_) {
        worker->RequestCancel();
    }
    for (auto& worker : workers_) {
        worker->Join();
    }
}

CPassDriver::StartOutcome CPassDriver::StartRun() {
    StartOutcome outcome;
    outcome.message = CheckStorageFolder(settings_, options_.workingFolder, &outcome.notice);
    if (outcome.message.empty()) {
        outcome.message = run_.BuildJobList(list_, options_.autosave);
    }
    // On failure only message, and maybe notice, is filled, and no worker is created.
    if (!outcome.message.empty()) {
        return outcome;
    }
    shared_.Set(settings_);  // the storage folder may have just been chosen
    run_.statusOverride.reset();
    RefreshStatusBar();

    // Example: with connectionCount 8 and 3 jobs, connections is 5 and n is 3.
    const int connections = std::clamp(settings_.connectionCount, 1, 5);
    const int n = std::min(run_.JobCount(), connections);
    run_.liveWorkers = n;
    if (options_.managerPoster == nullptr) {
        ownManagerPoster_ = std::make_unique<QueuePoster>(queue_, -1);
    }
    // One manager poster is shared by all workers.
    Poster* manager = options_.managerPoster ? options_.managerPoster : ownManagerPoster_.get();
    auto settings = shared_.Get();
    for (int i = 0; i < n; ++i) {
        Poster* panel = options_.panelPoster ? options_.panelPoster(i) : nullptr;
        // A factory may return null for one index; that worker alone then gets a queue poster
        // aimed at its index.
        if (panel == nullptr) {
            ownPanelPosters_.push_back(std::make_unique<QueuePoster>(queue_, i));
            panel = ownPanelPosters_.back().get();
        }
        WorkerSetup setup;
        setup.run = &run_;
        setup.settings = &shared_;
        setup.manager = manager;
        setup.panel = panel;
        setup.tempFolder = options_.tempFolder;
        setup.delayUnitMilliseconds = options_.delayUnitMilliseconds;
        // The ticket is dereferenced without a check, which relies on n never exceeding JobCount.
        auto ticket = run_.TakeNextEntry();
        auto job =
            CDownloadJob::Build(ticket->url, ticket->row, nullptr, ticket->referer, *settings);
        // Start delays grow by one unit per index: 0, 1000 and 2000 ms for the first three workers
        // with the default unit.
        workers_.push_back(std::make_unique<CTransferWorker>(std::move(setup), std::move(job),
                                                             i * options_.delayUnitMilliseconds));
        // One figures entry per worker, so HandlePanelCommand can index it by worker number.
        figures_.emplace_back();
    }
    // All workers exist before the first starts, so the live count is right from the start.
    for (auto& worker : workers_) {
        worker->Start();
    }
    outcome.started = true;
    return outcome;
}

void CPassDriver::HandleManagerCommand(int id) {
    if (id == ID_WORKER_STARTED) {
        // The title callback runs only when ApplyStarted returns true.
        if (run_.ApplyStarted(list_, options_.clockText()) && options_.onTitle) {
            options_.onTitle(run_.TitleText());
        }
    } else if (id == ID_WORKER_DONE) {
        auto done = run_.ApplyDone(list_, options_.mover, options_.clockText());
        if (!done.htmlResult) {
            RefreshStatusBar();
        }
        if (done.runEnded) {
            // ended_ is what stops the RunToEnd loop.
            ended_ = true;
            if (options_.mainWindowPoster != nullptr) {
                options_.mainWindowPoster->Post(ID_RUN_ENDED);
            }
        }
    }
}

void CPassDriver::HandlePanelCommand(int worker, int id) {
    // A target outside the worker list is dropped rather than indexing past figures_.
    if (worker < 0 || worker >= WorkerCount()) {
        return;
    }
    PanelFigures& figures = figures_[static_cast<size_t>(worker)];
    switch (id) {
        case ID_PANEL_PROGRESS:
            ++refreshCount_;
            // The snapshot is taken when the command is handled, not when it was posted.
            ComputeFigures(figures, workers_[static_cast<size_t>(worker)]->progress().Snapshot());
            break;
        case ID_PANEL_RESET:
            ResetFigures(figures);
            break;
        case ID_PANEL_STATUS:
            // One line is taken per command. When none is pending, the previous line stays.
            if (auto line = workers_[static_cast<size_t>(worker)]->statusLines().TakeNext()) {
                figures.statusLine = std::move(*line);
            }
            break;
        default:
            break;
    }
}

void CPassDriver::RunToEnd() {
    // With a window manager poster, no manager command reaches the queue and ended_ would never be
    // set, so the loop is skipped.
    if (workers_.empty() || options_.managerPoster != nullptr) {
        return;
    }
    while (!ended_) {
        CCommandQueue::Command command = queue_.Take();
        if (command.target < 0) {
            HandleManagerCommand(command.id);
        } else {
            HandlePanelCommand(command.target, command.id);
        }
    }
    // On return, every worker has been joined.
    for (auto& worker : workers_) {
        worker->Join();
    }
}

std::vector<CTransferWorker*> CPassDriver::CollectWorkers() {
    std::vector<CTransferWorker*> running;
    // When no worker is live, the run is not marked stopped.
    if (run_.liveWorkers.load() <= 0) {
        return running;
    }
    run_.runStopped = 1;
    for (auto& worker : workers_) {
        if (worker->IsRunning() && running.size() < 5) {
            running.push_back(worker.get());
        }
    }
    return running;
}

void CPassDriver::CancelAll() {
    // Requests cancellation only, without a join.
    for (CTransferWorker* worker : CollectWorkers()) {
        worker->RequestCancel();
    }
}

void CPassDriver::RefreshStatusBar() {
    if (options_.onStatusBar) {
        options_.onStatusBar(run_.StatusBarText(settings_.konjouCount));
    }
}

}  // namespace kuren
