#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/run/html_fetch_context.h"
#include "engine/run/poster.h"
#include "engine/run/progress_figures.h"
#include "engine/run/run_events.h"
#include "engine/run/run_state.h"
#include "engine/run/transfer_settings.h"
#include "engine/run/transfer_worker.h"

namespace kuren {

class CUrlList;
struct CAppSettings;

// Run events posted from any thread, taken one by one on the thread that runs the pass.
// Target -1 is the run owner, 0.. the panel of that worker.
class CRunEventQueue {
  public:
    struct Entry {
        int target = -1;
        RunEvent event = RunEvent::WorkerDone;
    };
    void Push(Entry entry);
    Entry Take();  // waits for the next event

  private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Entry> entries_;
};

// What a run without a window has in any case: its workers, their panel figures and the
// command queue that stands in for the window's posters. A driver adds the workers of its run
// and decides what a manager command does; the rows are only touched on the thread that
// handles the commands.
class CRunDriver {
  public:
    virtual ~CRunDriver();  // cancels and joins workers still running
    CRunDriver(const CRunDriver&) = delete;
    CRunDriver& operator=(const CRunDriver&) = delete;

    // On the thread that owns the rows.
    virtual void HandleManagerEvent(RunEvent event) = 0;
    void HandlePanelEvent(int worker, RunEvent event);
    // Handles queued commands until the run has ended (own posters only).
    void RunToEnd();

    bool Ended() const { return ended_; }
    bool Stopped() const { return run_.runStopped.load(); }
    // Prepares stopping every worker: marks the run stopped and returns the running workers
    // (at most kMaxConnections); nothing when none is left.
    std::vector<CTransferWorker*> CollectWorkers();
    // Stops every running worker (CollectWorkers, then a cancel for each).
    void CancelAll();
    void RefreshStatusBar();

    CRunState& run() { return run_; }
    int WorkerCount() const { return static_cast<int>(workers_.size()); }
    CTransferWorker& worker(int index) { return *workers_[static_cast<size_t>(index)]; }
    const PanelFigures& figures(int worker) const { return figures_[static_cast<size_t>(worker)]; }
    int RefreshCount() const { return refreshCount_; }

  protected:
    // `managerPoster` is the window's; without it, commands queue up for RunToEnd.
    // `passesLeft` gives the further passes of the run for the status bar; without it, KONJOU.
    CRunDriver(CUrlList& list, const CAppSettings& settings, Poster* managerPoster,
               std::function<void(const std::string&)> onStatusBar,
               std::function<int()> passesLeft);

    // Creates a worker with the next job of the run; it takes the jobs after that itself.
    // `setup` brings the folders and page step (the pause between URLs comes from the run's
    // settings); `panel` is the window's poster for this worker, or null for the queue. Started
    // by StartWorkers.
    void AddWorker(WorkerSetup setup, Poster* panel, std::shared_ptr<HtmlFetchContext> htmlContext,
                   int startDelayMilliseconds);
    // All workers exist before the first starts, so the live count is right from the start.
    void StartWorkers();
    // The run has ended: tells the main window when there is one.
    void EndRun(Poster* mainWindow, RunEvent event);
    // Where manager events of this run go: the window's poster, or the queue.
    Poster& ManagerPoster();

    CUrlList& list_;
    const CAppSettings& settings_;
    CRunState run_;
    CTransferSettings shared_;
    // Given to every worker the driver adds.
    std::shared_ptr<CCookieJar> cookies_;

  private:
    class QueuePoster;

    Poster* windowManagerPoster_;
    std::function<void(const std::string&)> onStatusBar_;
    std::function<int()> passesLeft_;
    CRunEventQueue queue_;
    std::unique_ptr<QueuePoster> ownManagerPoster_;
    std::vector<std::unique_ptr<QueuePoster>> ownPanelPosters_;
    std::vector<std::unique_ptr<CTransferWorker>> workers_;
    std::vector<PanelFigures> figures_;
    bool ended_ = false;
    int refreshCount_ = 0;
};

}  // namespace kuren
