#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/run/poster.h"
#include "engine/run/run_driver.h"
#include "engine/run/run_journal.h"
#include "engine/run/run_state.h"
#include "platform/translatable.h"

namespace kuren {

// Why a pass stopped by itself: the storage has no room left.
inline constexpr const char* kDiskFullText =
    KUREN_TRANSLATE_NOOP("kuren", "ディスクの空き容量が足りないため、ダウンロードを中止しました。");

// Added to the status bar when the journal of the pass could not be written: the run goes on,
// but a crash would lose what it finished since the pass began.
inline constexpr const char* kJournalFailedNote =
    KUREN_TRANSLATE_NOOP("kuren", " - 記録を書けません(ディスクの空きを確認してください)");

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
        // The working folder, where the pass keeps its journal beside the autosave; empty for
        // none. Kept only when the autosave was written as the pass began.
        std::string journalFolder;
        std::function<std::string()> clockText = LocalTimeText;
        // Posters of a window; without them the driver queues commands for RunToEnd.
        Poster* managerPoster = nullptr;
        std::function<Poster*(int worker)> panelPoster;
        Poster* mainWindowPoster = nullptr;  // receives RunEvent::RunEnded
        // Told about the window texts as they change.
        std::function<void(const std::string&)> onTitle;
        std::function<void(const std::string&)> onStatusBar;
        std::function<int()> passesLeft;  // the run's further passes; default KONJOU
        // The run's cookies, made as the run began; its notice goes into the status bar.
        std::shared_ptr<CCookieJar> cookies;
        // Takes the pass's journal when the driver goes, while it may still be syncing the last
        // files, so that no one waits for the disk there; without it the driver waits.
        std::function<void(std::unique_ptr<CRunJournal>)> keepJournal;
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
    ~CPassDriver() override;

    StartOutcome StartRun();

    // On the thread that owns the rows; panel commands go to CRunDriver::HandlePanelEvent.
    void HandleManagerEvent(RunEvent event) override;

    // New settings for the jobs and requests that follow.
    void UpdateSettings(const CAppSettings& settings) { shared_.Set(settings); }

    // The pass stopped itself because a file met a full disk.
    bool StoppedForDiskFull() const { return stoppedForDiskFull_; }
    // The journal of the pass, or null.
    CRunJournal* Journal() const { return journal_.get(); }
    // On the thread that owns the rows: waits until every file the pass finished is on disk and
    // its row says whether it got there, so that a save of the list now records no success
    // too early.
    void FlushJournal();

  private:
    // Writes the autosave; true when a new one is on disk (a failed write keeps the old).
    bool Autosave();
    // Every further URL would fail in the same way: the pass stops, and no retry follows.
    void StopIfDiskFull();

    Options options_;
    std::unique_ptr<CRunJournal> journal_;
    bool journalNoted_ = false;
    bool stoppedForDiskFull_ = false;
};

}  // namespace kuren
