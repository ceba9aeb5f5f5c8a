#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run/html_fetch_context.h"
#include "engine/run/pass_driver.h"
#include "engine/run/worker_stop_list.h"
#include "engine/window/background_mover.h"
#include "engine/window/run_event_post.h"
#include "settings/window_place.h"

class QCloseEvent;

namespace kuren {

class CDownloadPanel;
class CHtmlFetchRun;
class CRunDriver;
class CUrlList;
struct CAppSettings;
struct CExtractOptions;

// The download window: a small tool window holding one progress panel per connection, and the
// owner of one run (a download pass or an HTML fetch run) with all the posters its workers
// post through. Workers post to this window and to the panels; the window applies the
// events to the rows and tells the main window, by a run event posted to the QObject
// given at construction, when the run has ended: RunEvent::RunEnded after a pass,
// RunEvent::MessageQueued after an HTML fetch run or a pass that could not start. Texts for the
// main window go out through the signals titleChanged and statusBarChanged, emitted on the window
// thread, the first ones from inside StartRun / StartHtmlFetch: connect them before starting.
//
// Lifetime: create one per pass, destroy it after the main window got RunEvent::RunEnded or
// RunEvent::MessageQueued. The end of the run is held back while finished files are still being
// moved and while a CWorkerStopList from CollectWorkers exists, so that rows are still addressed
// correctly and nobody waits on destroyed workers. Destroying it earlier cancels and joins the
// workers first, so no post ever reaches a deleted object.
//
// Closing the window only hides it (the run goes on); ShowManager shows it again, on a screen.
// The position and visibility are read from section DLMANAGER (LEFT, TOP, SHOW) once the panels
// are set up and written back when the pass ends; a position off every screen is replaced by
// the one a first pass takes, kept on the screen.
class CDownloadManager final : public QWidget {
    Q_OBJECT

  public:
    struct Options {
        std::string workingFolder;       // the storage folder when LOCALDIR is empty
        std::string tempFolder;          // pages of an HTML fetch run
        std::function<void()> autosave;  // writes the list before a pass
        std::string journalFolder;       // where a pass keeps its journal; empty for none
        // Takes a pass's journal as the pass ends (it may still be syncing the last files).
        std::function<void(std::unique_ptr<CRunJournal>)> keepJournal;
        // The main window's run message queue; refusals and HTML fetch outcomes go there.
        std::vector<RunMessage>* messages = nullptr;
        // Moves one finished file on the mover thread; default MoveFinishedFile with a copy
        // of the settings as they were when the file finished.
        CBackgroundMover::MoveFunction move;
        std::function<std::string()> clockText;  // "%H:%M" for the time column; local time
        // The further passes the run has left, shown in the status bar; default KONJOU.
        std::function<int()> passesLeft;
        // The run's cookies, shared by its passes.
        std::shared_ptr<CCookieJar> cookies;
    };

    using StartOutcome = CPassDriver::StartOutcome;

    // `settingsPath` is KUREN.INI; `centreOver` is the main window (also the Qt parent).
    CDownloadManager(CUrlList& list, CAppSettings& settings, std::string settingsPath,
                     QObject* mainWindow, Options options, QWidget* centreOver = nullptr);
    ~CDownloadManager() override;

    // Starts a download pass over the eligible rows. When it cannot start, the message is
    // queued as a run message (OK only) and RunEvent::MessageQueued posted to the main window; the
    // outcome says so too, and carries the notice to show when the storage folder was chosen.
    // A chosen storage folder goes into the settings, whether the pass starts or not.
    StartOutcome StartRun();
    // Starts an HTML fetch run for one page with these extraction options. Once per object,
    // and only instead of StartRun.
    void StartHtmlFetch(std::string_view pageUrl, const CExtractOptions& extractOptions);

    // Stop of the whole run: marks it stopped and hands over the workers still running (none
    // when the run is over), for the cancelling notice to cancel and wait for.
    CWorkerStopList CollectWorkers();
    // Read by the main window at the end of the run.
    bool RunStopped() const;
    // After the konjou count changed during a run.
    void RefreshStatusBar();
    // Command 32824: shows the window normally; it stays shown in later passes.
    void ShowManager();
    // New settings for the jobs and requests that follow. (A move always takes the settings
    // as they are when its file finishes.)
    void UpdateSettings(const CAppSettings& settings);
    // CPassDriver::FlushJournal of the pass on now, if any.
    void FlushJournal();

    // For tests and the main window's look.
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    CDownloadPanel* Panel(int index) const { return panels_[static_cast<size_t>(index)]; }
    CRunDriver* Driver() const { return driver_.get(); }
    int MovesPending() const { return mover_.Pending(); }

  signals:
    void titleChanged(const QString& title);
    void statusBarChanged(const QString& text);

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    Poster* AddPanel(int index);
    void PlaceAndShow();
    void PutOnScreen(const std::optional<PlaceRect>& corner);
    // Where the window first opens: its size before the panels, centred over the main window.
    QPoint DefaultCorner() const;
    void HandlePanelEvent(int index, RunEvent event);
    void RefreshArrivedFigures();
    bool BodyArrived(int index) const;
    bool MoveLater(const std::string& savedPath);
    void MoveFinished(int row, const QString& savedPath, bool moved);
    void ForwardRunEndWhenFree();
    void TellMainWindow(RunEvent event);
    void ReleaseStopList();
    void WriteWindowKeys();

    CUrlList& list_;
    CAppSettings& settings_;
    std::string settingsPath_;
    QObject* mainWindow_;
    Options options_;
    QWidget* centreOver_;
    QSize initialSize_;

    // Posters before the driver: the workers post through them until the driver has joined.
    CQtPoster managerPoster_{this};
    CQtPoster runEndPoster_{this};
    std::vector<std::unique_ptr<CQtPoster>> panelPosters_;
    std::vector<CDownloadPanel*> panels_;
    CBackgroundMover mover_;
    QTimer figuresTimer_;
    std::unique_ptr<CRunDriver> driver_;
    CPassDriver* pass_ = nullptr;

    // RunEvent::RunEnded or RunEvent::MessageQueued waiting to go out.
    std::optional<RunEvent> heldRunEnd_;
    int stopLists_ = 0;  // CWorkerStopLists not yet released
    bool keysWritten_ = false;
};

}  // namespace kuren
