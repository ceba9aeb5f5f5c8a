#pragma once

#include <QObject>

class QSocketNotifier;

namespace kuren {

// Turns SIGTERM, SIGINT and SIGHUP into a normal close of the main window, so that the usual
// end of the program runs (lock released, settings written by the window). A second signal
// while that end runs ends the process at once (exit status 128 + the signal). The previous
// handlers come back when the watcher is destroyed.
class CTerminationWatcher : public QObject {
    Q_OBJECT
  public:
    explicit CTerminationWatcher(QObject* parent = nullptr);
    ~CTerminationWatcher() override;

    // A request came, perhaps while nothing was connected yet.
    bool Requested() const { return requested_; }

  signals:
    void terminationRequested();

  private:
    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
};

}  // namespace kuren
