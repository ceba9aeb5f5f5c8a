#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/run/html_fetch_context.h"

class QWidget;

namespace kuren {

class CCookieJar;
class CWorkerStopList;

// The rows a pass or a whole run finished well and badly.
struct RunTally {
    int succeeded = 0;
    int failed = 0;
};

// What the main window needs of the download manager of one run. The manager reports back only
// by posting RunEvent::RunEnded or RunEvent::MessageQueued to the main window; a pass that cannot
// start is reported as a record of the run message queue and RunEvent::MessageQueued.
class IRunManager {
  public:
    virtual ~IRunManager() = default;
    virtual void StartRun() = 0;
    virtual void StartHtmlFetch(const std::string& url) = 0;
    // Marks the run stopped; hands over the workers still running, for the cancelling notice.
    // The end of the run waits until the list is released.
    virtual CWorkerStopList CollectWorkers() = 0;
    virtual bool RunStopped() const = 0;
    virtual void RefreshStatusBar() = 0;
    // Shows the download window normally ("ﾀﾞｳﾝﾛｰﾄﾞｳｨﾝﾄﾞｳ表示").
    virtual void ShowManagerWindow() = 0;
    // The rows of the pass that succeeded and failed so far.
    virtual RunTally Tally() const = 0;
    // Waits until every file the pass finished is on disk and its row says whether it got
    // there, so that a save of the list now records no success too early.
    virtual void FlushJournal() {}
};

// Texts the manager shows in the main window while a run is on, and what the run's passes share.
struct RunTexts {
    std::function<void(const std::string&)> setTitle;
    std::function<void(const std::string&)> setStatus;
    // The further passes the run has left, for the status bar.
    std::function<int()> passesLeft;
    // The run's cookies, read from the cookies file as the run began.
    std::shared_ptr<CCookieJar> cookies;
};

// Makes the manager of one run, owned by the main window until the run has ended. `messages`
// is the main window's run message queue.
using RunManagerFactory = std::function<std::unique_ptr<IRunManager>(
    QWidget* mainWindow, std::vector<RunMessage>* messages, RunTexts texts)>;

}  // namespace kuren
