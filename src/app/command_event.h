#pragma once

#include <QEvent>

#include "engine/command_ids.h"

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

}  // namespace kuren
