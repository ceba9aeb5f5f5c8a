#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/html_fetch_context.h"
#include "engine/pass_driver.h"
#include "engine/poster.h"
#include "engine/progress_figures.h"
#include "engine/run_state.h"
#include "engine/transfer_settings.h"
#include "engine/transfer_worker.h"

namespace kuren {

class CUrlList;
struct CAppSettings;

// One HTML fetch run without a window: one worker fetches the entered page into the temporary
// folder, searches it and the pages of its frames, and the result is applied on the thread
// that owns the row store. A window wraps it by giving its own posters and calling
// HandleManagerCommand / HandlePanelCommand when they arrive; without them RunToEnd drives it.
class CHtmlFetchRun {
  public:
    struct Options {
        std::string tempFolder;            // where the pages are saved
        int delayUnitMilliseconds = 1000;  // pause before every page after the first
        // Posters of a window; without them the run queues commands for RunToEnd.
        Poster* managerPoster = nullptr;
        Poster* panelPoster = nullptr;
        Poster* mainWindowPoster = nullptr;  // receives ID_SHOW_MESSAGE
        // The main window's run message queue; the run keeps its own when none is given.
        std::vector<RunMessage>* messages = nullptr;
        std::function<void(const std::string&)> onStatusBar;
    };

    // `options` are the extraction options the run searches with; they are copied at the start.
    CHtmlFetchRun(CUrlList& list, const CAppSettings& settings, const CExtractOptions& options,
                  Options runOptions);
    ~CHtmlFetchRun();  // cancels and joins the worker when it still runs
    CHtmlFetchRun(const CHtmlFetchRun&) = delete;
    CHtmlFetchRun& operator=(const CHtmlFetchRun&) = delete;

    // Starts the worker for `pageUrl`, which is also the Referer of every page of the run.
    // Only once per object.
    void StartHtmlFetch(std::string_view pageUrl);

    // On the thread that owns the rows.
    void HandleManagerCommand(int id);
    void HandlePanelCommand(int id);
    // Handles queued commands until the run has ended (own posters only).
    void RunToEnd();

    bool Ended() const { return ended_; }
    bool Stopped() const { return run_.runStopped.load() != 0; }
    // Prepares stopping the worker: marks the run stopped and returns it while it runs.
    std::vector<CTransferWorker*> CollectWorkers();
    void CancelAll();
    void RefreshStatusBar();

    const std::vector<RunMessage>& Messages() const { return *messages_; }
    CRunState& run() { return run_; }
    CTransferWorker* worker() { return worker_.get(); }
    const PanelFigures& figures() const { return figures_; }

  private:
    class QueuePoster;

    CUrlList& list_;
    const CAppSettings& settings_;
    CExtractOptions extractOptions_;
    Options options_;
    CRunState run_;
    CTransferSettings shared_;
    CCommandQueue queue_;
    std::unique_ptr<QueuePoster> ownManagerPoster_;
    std::unique_ptr<QueuePoster> ownPanelPoster_;
    std::vector<RunMessage> ownMessages_;
    std::vector<RunMessage>* messages_;
    std::unique_ptr<CTransferWorker> worker_;
    PanelFigures figures_;
    bool ended_ = false;
};

}  // namespace kuren
