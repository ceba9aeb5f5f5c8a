#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/run/poster.h"
#include "engine/run/run_driver.h"
#include "engine/run/run_state.h"

namespace kuren {

class CUrlList;
struct CAppSettings;

// One download pass without a window: the core of the download manager. It checks the
// storage folder, builds the job list, starts the workers and applies their results to the
// rows on the thread that owns the row store. A window wraps it by giving its own posters
// and calling HandleManagerEvent / HandlePanelEvent when they arrive.
class CPassDriver final : public CRunDriver {
  public:
    struct Options {
        std::string workingFolder;  // the storage folder when LOCALDIR is empty
        std::string tempFolder;
        FileMover mover;                 // default: MoveFinishedFile with the settings
        std::function<void()> autosave;  // writes the list before the pass
        std::function<std::string()> clockText = LocalTimeText;
        // Posters of a window; without them the driver queues commands for RunToEnd.
        Poster* managerPoster = nullptr;
        std::function<Poster*(int worker)> panelPoster;
        Poster* mainWindowPoster = nullptr;  // receives RunEvent::RunEnded
        // Told about the window texts as they change.
        std::function<void(const std::string&)> onTitle;
        std::function<void(const std::string&)> onStatusBar;
        std::function<int()> passesLeft;  // the run's further passes; default KONJOU
    };

    struct StartOutcome {
        bool started = false;
        std::string notice;   // shown with an OK button (the storage folder was chosen)
        std::string message;  // why the pass did not start; for the run message queue
        // Set when LOCALDIR was empty: the working folder the pass stores into. The owner of the
        // settings keeps it as the storage folder, whether the pass started or not.
        std::optional<std::string> chosenStorageFolder;
    };

    CPassDriver(CUrlList& list, const CAppSettings& settings, Options options);

    StartOutcome StartRun();

    // On the thread that owns the rows; panel commands go to CRunDriver::HandlePanelEvent.
    void HandleManagerEvent(RunEvent event) override;

    // New settings for the jobs and requests that follow.
    void UpdateSettings(const CAppSettings& settings) { shared_.Set(settings); }

  private:
    Options options_;
};

}  // namespace kuren
