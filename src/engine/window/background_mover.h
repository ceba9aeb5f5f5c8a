#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QEvent;

namespace kuren {

// Moves finished files one after the other on a thread of its own, so that a copy across file
// systems never holds up the window. Each move is reported back on the window thread.
class CBackgroundMover final : public QObject {
    Q_OBJECT

  public:
    // Runs on the mover thread; true when the file was moved.
    using MoveFunction = std::function<bool(const std::string& savedPath)>;

    explicit CBackgroundMover(QObject* parent = nullptr);
    // Finishes the move in flight; moves still queued are dropped (their files stay put).
    ~CBackgroundMover() override;

    // Queues a move for `row`; `move` carries the settings it moves with.
    void Enqueue(int row, std::string savedPath, MoveFunction move);
    // Moves queued or running whose report has not been handled yet.
    int Pending() const { return pending_; }

  signals:
    // On the window thread, once per queued move, in the order queued.
    void moveFinished(int row, const QString& savedPath, bool moved);
    // After the report that left nothing pending.
    void idle();

  protected:
    bool event(QEvent* event) override;

  private:
    struct Move {
        int row = -1;
        std::string savedPath;
        MoveFunction move;
    };
    void ThreadMain();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Move> queue_;
    bool quit_ = false;
    int pending_ = 0;  // window thread only
    std::thread thread_;
};

}  // namespace kuren
