#pragma once

#include <QEvent>

#include "engine/run/poster.h"
#include "engine/run/run_events.h"

class QObject;

namespace kuren {

// Window commands that do not come from a menu. The hand-over number crosses from a second
// start of the program to the running one, so it is fixed.
constexpr int ID_DROP_ARRIVED = 32915;   // drop target -> main window
constexpr int ID_TAKE_HANDOVER = 32972;  // second start -> main window

// A command id posted to a window.
class CCommandEvent : public QEvent {
  public:
    explicit CCommandEvent(int id) : QEvent(EventType()), id_(id) {}
    int Id() const { return id_; }
    static QEvent::Type EventType();

  private:
    int id_;
};

// Queues the command for `target`; safe from any thread.
void PostCommand(QObject* target, int id);

// A run event posted to a window; a type of its own, so that run events never meet commands.
class CRunEventEvent : public QEvent {
  public:
    explicit CRunEventEvent(RunEvent runEvent) : QEvent(EventType()), runEvent_(runEvent) {}
    RunEvent Event() const { return runEvent_; }
    static QEvent::Type EventType();

  private:
    RunEvent runEvent_;
};

// Queues the run event for `target`; safe from any thread.
void PostRunEvent(QObject* target, RunEvent event);

// The engine's poster for a window: each run event becomes a queued event to `target`, handled
// on the target's thread. The target must outlive every worker that posts through it.
class CQtPoster final : public Poster {
  public:
    explicit CQtPoster(QObject* target) : target_(target) {}
    void Post(RunEvent event) override { PostRunEvent(target_, event); }

  private:
    QObject* target_;
};

}  // namespace kuren
