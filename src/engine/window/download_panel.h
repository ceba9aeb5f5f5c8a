#pragma once

#include <QWidget>

#include <functional>

#include "engine/run/progress_figures.h"
#include "engine/run/run_events.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kuren {

// The progress panel of one connection: status line, bar with percentage and remaining time,
// received / total line, a cancel button and the 予約 toggle. It shows the figures it is given
// and never reads a worker; the run events posted to it go to the handler the download window
// sets, which answers with ShowFigures.
class CDownloadPanel final : public QWidget {
    Q_OBJECT

  public:
    explicit CDownloadPanel(QWidget* parent = nullptr);

    // Writes the texts into the controls, then the bar position (0 to 10000, truncated), or
    // makes the bar a busy one when the total is unknown.
    void ShowFigures(const PanelFigures& figures);

    // Receives every run event posted to this panel, on the window thread.
    void SetEventHandler(std::function<void(RunEvent event)> handler) {
        handler_ = std::move(handler);
    }

    bool StopAfterCurrent() const;

    // The controls, for the download window's tests.
    QLabel* statusLabel() const { return status_; }
    QLabel* percentLabel() const { return percent_; }
    QLabel* timeLabel() const { return time_; }
    QLabel* bytesLabel() const { return bytes_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* stopAfterButton() const { return stopAfter_; }

  signals:
    // The cancel button: the panel has hidden itself; the connection is to stop now.
    void cancelRequested();
    // The 予約 toggle went down (true) or up (false).
    void stopAfterCurrentChanged(bool stop);

  protected:
    bool event(QEvent* event) override;

  private:
    QLabel* status_;
    QProgressBar* bar_;
    QLabel* percent_;
    QLabel* time_;
    QLabel* bytes_;
    QPushButton* cancel_;
    QPushButton* stopAfter_;
    std::function<void(RunEvent)> handler_;
};

}  // namespace kuren
