#pragma once

// Waiting on Qt events in widget tests, with an upper bound (include as "qt_wait.h", or
// "../engine/window/qt_wait.h" from another area).

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace kuren::test {

// Handles events until `done` holds or `limit` has passed; returns `done`. A condition set by
// another thread without an event is seen at the next look, every few milliseconds.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    bool expired = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&expired] { expired = true; });
    deadline.start(limit);
    QTimer look;
    look.start(std::chrono::milliseconds(10));
    while (!done() && !expired) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// Handles what is queued now, without waiting for more.
inline void HandlePendingEvents() {
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    WaitFor([&reached] { return reached; });
}

}  // namespace kuren::test
