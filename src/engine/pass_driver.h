#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/poster.h"
#include "engine/progress_figures.h"
#include "engine/run_state.h"
#include "engine/transfer_settings.h"
#include "engine/transfer_worker.h"

namespace kuren {

class CUrlList;
struct CAppSettings;

// Commands posted from any thread, taken one by one on the thread that runs the pass.
// Target -1 is the download manager, 0.. the panel of that worker.
class CCommandQueue {
  public:
    struct Command {
        int target = -1;
        int id = 0;
    };
    void Push(Command command);
    Command Take();  // waits for the next command

  private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Command> commands_;
};

// One download pass without a window: the core of the download manager. It checks the
// storage folder, builds the job list, starts the workers and applies their results to the
// rows on the thread that owns the row store. A window wraps it by giving its own posters
// and calling HandleManagerCommand / HandlePanelCommand when they arrive.
class CPassDriver {
  public:
    struct Options {
        std::string workingFolder;  // the storage folder when LOCALDIR is empty
        std::string tempFolder;
        int delayUnitMilliseconds = 1000;  // start stagger and pause between URLs
        FileMover mover;                   // default: MoveFinishedFile with the settings
        std::function<void()> autosave;    // writes the list before the pass
        std::function<std::string()> clockText = LocalTimeText;
        // Posters of a window; without them the driver queues commands for RunToEnd.
        Poster* managerPoster = nullptr;
        std::function<Poster*(int worker)> panelPoster;
        Poster* mainWindowPoster = nullptr;  // receives ID_RUN_ENDED
        // Told about the window texts as they change.
        std::function<void(const std::string&)> onTitle;
        std::function<void(const std::string&)> onStatusBar;
    };

    struct StartOutcome {
        bool started = false;
        std::string notice;   // shown with an OK button (the storage folder was chosen)
        std::string message;  // why the pass did not start; for the run message queue
    };

    CPassDriver(CUrlList& list, CAppSettings& settings, Options options);
    ~CPassDriver();  // cancels and joins workers still running
    CPassDriver(const CPassDriver&) = delete;
    CPassDriver& operator=(const CPassDriver&) = delete;

    StartOutcome StartRun();

    // On the thread that owns the rows.
    void HandleManagerCommand(int id);
    void HandlePanelCommand(int worker, int id);
    // Handles queued commands until the pass has ended (own posters only).
    void RunToEnd();

    bool Ended() const { return ended_; }
    bool Stopped() const { return run_.runStopped.load() != 0; }
    // Prepares stopping every worker: marks the pass stopped and returns the running workers
    // (at most five); nothing when none is left.
    std::vector<CTransferWorker*> CollectWorkers();
    // Stops every running worker (CollectWorkers, then a cancel for each).
    void CancelAll();
    // New settings for the jobs and requests that follow.
    void UpdateSettings(const CAppSettings& settings) { shared_.Set(settings); }
    void RefreshStatusBar();

    CRunState& run() { return run_; }
    int WorkerCount() const { return static_cast<int>(workers_.size()); }
    CTransferWorker& worker(int index) { return *workers_[static_cast<size_t>(index)]; }
    const PanelFigures& figures(int worker) const { return figures_[static_cast<size_t>(worker)]; }
    int RefreshCount() const { return refreshCount_; }

  private:
    class QueuePoster;

    CUrlList& list_;
    CAppSettings& settings_;
    Options options_;
    CRunState run_;
    CTransferSettings shared_;
    CCommandQueue queue_;
    std::unique_ptr<QueuePoster> ownManagerPoster_;
    std::vector<std::unique_ptr<QueuePoster>> ownPanelPosters_;
    std::vector<std::unique_ptr<CTransferWorker>> workers_;
    std::vector<PanelFigures> figures_;
    bool ended_ = false;
    int refreshCount_ = 0;
};

}  // namespace kuren
