/*
 * Runs one fetch of a single HTML page on one background worker and applies its result on the
 * calling thread. StartHtmlFetch builds one job that belongs to no row and starts a
 * CTransferWorker that shares run_ and shared_. The worker reports through two posters: a
 * window's, or by default QueuePoster objects that push into queue_, which RunToEnd drains.
 * Manager commands apply the start and end to run_ and list_, hand any HTML result to
 * HandleHtmlFetchResult and set ended_, which ends RunToEnd. Panel commands refresh figures_ from
 * the worker's progress and status lines.
 */
#include "engine/html_fetch_run.h"

#include <utility>

#include "engine/command_ids.h"
#include "engine/download_job.h"
#include "urllist/url_list.h"

namespace kuren {

// Turns each posted command id into a queue entry tagged with target; RunToEnd sends targets below
// zero to HandleManagerCommand and the rest to HandlePanelCommand.
class CHtmlFetchRun::QueuePoster final : public Poster {
  public:
    QueuePoster(CCommandQueue& queue, int target) : queue_(queue), target_(target) {}
    void Post(int commandId) override { queue_.Push({target_, commandId}); }

  private:
    CCommandQueue& queue_;
    int target_;
};

// The last initializer reads options_, which is declared and so built before messages_; it points
// at the caller's vector or at ownMessages_.
CHtmlFetchRun::CHtmlFetchRun(CUrlList& list, const CAppSettings& settings,
                             const CExtractOptions& options, Options runOptions)
    : list_(list),
      settings_(settings),
      extractOptions_(options),
      options_(std::move(runOptions)),
      shared_(settings),
      messages_(options_.messages != nullptr ? options_.messages : &ownMessages_) {}

// Cancel comes before Join so the worker's sliced waits end, and both run in the body, before
// run_, queue_ and the posters the worker points at are destroyed.
CHtmlFetchRun::~CHtmlFetchRun() {
    if (worker_) {
        worker_->RequestCancel();
        worker_->Join();
    }
}

void CHtmlFetchRun::StartHtmlFetch(std::string_view pageUrl) {
    // A second call while a worker exists does nothing.
    if (worker_) {
        return;
    }
    run_.statusOverride = kHtmlFetchStatus;
    RefreshStatusBar();

    // One job that belongs to no row; handing it out leaves nothing for a second one.
    const std::string url(pageUrl);
    run_.SetSingleJob({-1, url, url});
    auto ticket = run_.TakeNextEntry();
    // Set before the worker starts, so CollectWorkers sees a live run from here on.
    run_.liveWorkers = 1;

    auto context = std::make_shared<HtmlFetchContext>();
    context->options = extractOptions_;
    auto settings = shared_.Get();
    auto job = CDownloadJob::Build(ticket->url, ticket->row, context, ticket->referer, *settings);

    WorkerSetup setup;
    setup.run = &run_;
    setup.settings = &shared_;
    setup.manager = options_.managerPoster;
    if (setup.manager == nullptr) {
        // Target -1 routes these commands to HandleManagerCommand in RunToEnd.
        ownManagerPoster_ = std::make_unique<QueuePoster>(queue_, -1);
        setup.manager = ownManagerPoster_.get();
    }
    setup.panel = options_.panelPoster;
    if (setup.panel == nullptr) {
        // Target 0 routes these commands to HandlePanelCommand.
        ownPanelPoster_ = std::make_unique<QueuePoster>(queue_, 0);
        setup.panel = ownPanelPoster_.get();
    }
    setup.tempFolder = options_.tempFolder;
    setup.delayUnitMilliseconds = options_.delayUnitMilliseconds;
    setup.pageStep = HtmlPageStep;
    worker_ = std::make_unique<CTransferWorker>(std::move(setup), std::move(job), 0);
    worker_->Start();
}

void CHtmlFetchRun::HandleManagerCommand(int id) {
    if (id == ID_WORKER_STARTED) {
        run_.ApplyStarted(list_, {});  // the page belongs to no row
    } else if (id == ID_WORKER_DONE) {
        auto done = run_.ApplyDone(list_, {}, {});
        if (done.htmlResult) {
            HandleHtmlFetchResult(*done.htmlResult, list_, *messages_);
        }
        // The message is posted once: a result, or a run end without one, both finish the run, and
        // ended_ blocks a second post.
        if ((done.htmlResult || done.runEnded) && !ended_) {
            ended_ = true;
            if (options_.mainWindowPoster != nullptr) {
                options_.mainWindowPoster->Post(ID_SHOW_MESSAGE);
            }
        }
    }
}

void CHtmlFetchRun::HandlePanelCommand(int id) {
    // Panel commands that come before the worker exists change nothing.
    if (!worker_) {
        return;
    }
    switch (id) {
        case ID_PANEL_PROGRESS:
            ComputeFigures(figures_, worker_->progress().Snapshot());
            break;
        case ID_PANEL_RESET:
            ResetFigures(figures_);
            break;
        case ID_PANEL_STATUS:
            if (auto line = worker_->statusLines().TakeNext()) {
                figures_.statusLine = std::move(*line);
            }
            break;
        default:
            break;
    }
}

void CHtmlFetchRun::RunToEnd() {
    // With a window's manager poster the commands go to the window, so nothing is queued here to
    // drive the loop.
    if (!worker_ || options_.managerPoster != nullptr) {
        return;
    }
    while (!ended_) {
        CCommandQueue::Command command = queue_.Take();
        if (command.target < 0) {
            HandleManagerCommand(command.id);
        } else {
            HandlePanelCommand(command.id);
        }
    }
    // The ending command has been handled, so this waits for the worker thread to finish.
    worker_->Join();
}

std::vector<CTransferWorker*> CHtmlFetchRun::CollectWorkers() {
    std::vector<CTransferWorker*> running;
    // With no live worker nothing is returned and runStopped stays unset.
    if (run_.liveWorkers.load() <= 0) {
        return running;
    }
    // Marks the run stopped even when the worker has just stopped running and is not returned.
    run_.runStopped = 1;
    if (worker_ && worker_->IsRunning()) {
        running.push_back(worker_.get());
    }
    return running;
}

void CHtmlFetchRun::CancelAll() {
    for (CTransferWorker* worker : CollectWorkers()) {
        worker->RequestCancel();
    }
}

void CHtmlFetchRun::RefreshStatusBar() {
    if (options_.onStatusBar) {
        options_.onStatusBar(run_.StatusBarText(settings_.konjouCount));
    }
}

}  // namespace kuren
