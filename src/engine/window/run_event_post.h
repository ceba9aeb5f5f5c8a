#pragma once

#include <QEvent>

#include "engine/run/poster.h"
#include "engine/run/run_events.h"

class QObject;

namespace kuren {

// A run event posted to a window.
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
