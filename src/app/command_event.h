#pragma once

#include <QEvent>

class QObject;

namespace kuren {

// Hand-over files are waiting in the working folder (sent by a second start).
inline constexpr int ID_TAKE_HANDOVER = 32972;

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
