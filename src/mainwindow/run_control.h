#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/run/html_fetch_context.h"
#include "mainwindow/run_manager.h"
#include "platform/translatable.h"

namespace kuren {

class CCookieJar;
class IMainWindow;

inline constexpr const char* kAskStopText =
    KUREN_TRANSLATE_NOOP("kuren", "ダウンロード実行中です。中止しますか？");
inline constexpr const char* kAskQuitText =
    KUREN_TRANSLATE_NOOP("kuren", "ダウンロード実行中です。終了しますか？");

enum class RunEndReason {
    Finished,          // the manager's last worker has ended
    EndedWithMessage,  // the manager left a record in the run message queue
    Stop,              // the user stopped the run or closed the window
};

// Starts runs of the download manager, guards stopping and closing while one is on, and decides
// at the end of a run: a further pass, the completion, or the manager's message. The window is
// busy exactly while the manager exists; a further pass and a re-download keep the busy look
// from one run to the next.
class CRunControl {
  public:
    explicit CRunControl(IMainWindow& window);
    ~CRunControl();
    CRunControl(const CRunControl&) = delete;
    CRunControl& operator=(const CRunControl&) = delete;

    bool Busy() const { return manager_ != nullptr; }
    // The buttons, menu and icon of a run are shown (also between two passes).
    bool BusyLook() const { return busyLook_; }

    void StartDownload();
    void StartHtmlFetch(const std::string& url);
    void EndOfRun(RunEndReason reason);
    // "ﾀﾞｳﾝﾛｰﾄﾞ中止" and the exit button while busy.
    void StopRule();
    // The close button: true when the window may close.
    bool CloseRule();
    // A request to end from outside: the run is stopped without a question.
    void StopForTermination();
    // A later start left hand-over files: taken in now, or after the run.
    void HandoverArrived();
    bool HandoverPending() const { return handoverPending_; }
    void RefreshStatusBar();
    // A konjou count chosen from the menu: the run on now has that many passes left.
    void SetPassesLeft(int passes);
    int PassesLeft() const { return passesLeft_; }
    void ShowManagerWindow();

    IRunManager* Manager() { return manager_.get(); }
    // IRunManager::FlushJournal of the run on now, if any.
    void FlushJournal() {
        if (manager_) {
            manager_->FlushJournal();
        }
    }
    const std::vector<RunMessage>& Messages() const { return messages_; }
    // Runs started (passes included), for tests and measurements.
    int RunsStarted() const { return runsStarted_; }

  private:
    bool EnterBusy();
    void LeaveBusy();
    void ShowRunMessage();
    // The rows a further pass would try.
    int RemainingRows() const;

    IMainWindow& window_;
    std::unique_ptr<IRunManager> manager_;
    std::vector<RunMessage> messages_;
    bool handoverPending_ = false;
    bool busyLook_ = false;
    bool terminating_ = false;
    int runsStarted_ = 0;
    // The further passes of the run, counted down here so that KONJOU stays the user's.
    int passesLeft_ = 0;
    // The next start is a further pass of the run, not a user's start.
    bool furtherPassQueued_ = false;
    // The run's rows that succeeded over its passes, and those its last pass left failed.
    RunTally tally_;
    // Read from the cookies file as the run begins; its passes add what the answers set.
    std::shared_ptr<CCookieJar> cookies_;
};

}  // namespace kuren
