#pragma once

#include <QEvent>

#include "engine/run/command_ids.h"
#include "engine/run/poster.h"

class QObject;

namespace kuren {

// A command id posted to a window, as the commands between the parts travel.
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

// The engine's poster for a window: each command becomes a queued event to `target`, handled on
// the target's thread. The target must outlive every worker that posts through it.
class CQtPoster final : public Poster {
  public:
    explicit CQtPoster(QObject* target) : target_(target) {}
    void Post(int commandId) override { PostCommand(target_, commandId); }

  private:
    QObject* target_;
};

}  // namespace kuren
