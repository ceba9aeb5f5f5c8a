/*
 * Runs file moves one at a time on a thread started by the first Enqueue, and hands each result
 * back to the mover's own thread as a posted MoveDoneEvent. Enqueue counts a move into pending_,
 * and event() counts it out when its report arrives, then emits idle once none are left. The
 * queue, quit_ and the condition variable are shared with the thread under lock_.
 */
#include "engine/window/background_mover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <utility>

namespace kuren {
namespace {

// One finished move, carried back to the window thread.
class MoveDoneEvent final : public QEvent {
  public:
    MoveDoneEvent(int row, std::string savedPath, bool moved)
        : QEvent(Type()), row(row), savedPath(std::move(savedPath)), moved(moved) {}
    // Registered on first call and reused, so the posting thread and event() compare the same
    // type.
    static QEvent::Type Type() {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    int row;
    std::string savedPath;
    bool moved;
};

}  // namespace

CBackgroundMover::CBackgroundMover(QObject* parent) : QObject(parent) {}

CBackgroundMover::~CBackgroundMover() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        quit_ = true;
        // With the queue emptied, the thread finishes its current move, then finds quit_ set and
        // returns without starting another.
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CBackgroundMover::Enqueue(int row, std::string savedPath, MoveFunction move) {
    ++pending_;
    {
        std::lock_guard<std::mutex> lock(lock_);
        queue_.push_back({row, std::move(savedPath), std::move(move)});
    }
    wake_.notify_one();
    // Most runs move nothing, so the thread starts with the first move.
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { ThreadMain(); });
    }
}

void CBackgroundMover::ThreadMain() {
    for (;;) {
        Move next;
        {
            std::unique_lock<std::mutex> lock(lock_);
            wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            if (quit_) {
                return;
            }
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        // A move without a function counts as not moved, but its report is still posted, so its
        // pending count comes back down.
        const bool moved = next.move && next.move(next.savedPath);
        QCoreApplication::postEvent(this,
                                    new MoveDoneEvent(next.row, std::move(next.savedPath), moved));
    }
}

bool CBackgroundMover::event(QEvent* event) {
    if (event->type() != MoveDoneEvent::Type()) {
        return QObject::event(event);
    }
    auto* done = static_cast<MoveDoneEvent*>(event);
    --pending_;
    emit moveFinished(done->row, QString::fromStdString(done->savedPath), done->moved);
    if (pending_ == 0) {
        emit idle();
    }
    return true;
}

}  // namespace kuren
