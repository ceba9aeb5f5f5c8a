#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run/html_fetch_context.h"
#include "engine/run/poster.h"
#include "engine/run/progress_figures.h"
#include "engine/run/run_driver.h"
#include "engine/run/transfer_worker.h"

namespace kuren {

class CUrlList;
struct CAppSettings;

// One HTML fetch run without a window: one worker fetches the entered page into the temporary
// folder, searches it and the pages of its frames, and the result is applied on the thread
// that owns the row store. A window wraps it by giving its own posters and calling
// HandleManagerEvent / HandlePanelEvent when they arrive; without them RunToEnd drives it.
class CHtmlFetchRun final : public CRunDriver {
  public:
    struct Options {
        std::string tempFolder;  // where the pages are saved
        // Posters of a window; without them the run queues commands for RunToEnd.
        Poster* managerPoster = nullptr;
        Poster* panelPoster = nullptr;
        Poster* mainWindowPoster = nullptr;  // receives RunEvent::MessageQueued
        // The main window's run message queue; the run keeps its own when none is given.
        std::vector<RunMessage>* messages = nullptr;
        std::function<void(const std::string&)> onStatusBar;
        std::function<int()> passesLeft;  // the run's further passes; default KONJOU
        // The run's cookies; its notice follows the status text.
        std::shared_ptr<CCookieJar> cookies;
    };

    // `options` are the extraction options the run searches with; they are copied at the start.
    CHtmlFetchRun(CUrlList& list, const CAppSettings& settings, const CExtractOptions& options,
                  Options runOptions);

    // Starts the worker for `pageUrl`, which is also the Referer of every page of the run.
    // Only once per object.
    void StartHtmlFetch(std::string_view pageUrl);

    // On the thread that owns the rows.
    void HandleManagerEvent(RunEvent event) override;
    void HandlePanelEvent(RunEvent event) { CRunDriver::HandlePanelEvent(0, event); }

    const std::vector<RunMessage>& Messages() const { return *messages_; }
    // The one worker; null before the start.
    CTransferWorker* worker() { return WorkerCount() > 0 ? &CRunDriver::worker(0) : nullptr; }
    const PanelFigures& figures() const;

  private:
    CExtractOptions extractOptions_;
    Options options_;
    std::vector<RunMessage> ownMessages_;
    std::vector<RunMessage>* messages_;
};

}  // namespace kuren
