/*
 * Registers one custom event type for window commands and another for run events, and posts them
 * to a target's event queue, where they are handled on that object's thread.
 */
#include "engine/window/command_event.h"

#include <QCoreApplication>

namespace kuren {

QEvent::Type CCommandEvent::EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostCommand(QObject* target, int id) {
    QCoreApplication::postEvent(target, new CCommandEvent(id));
}

QEvent::Type CRunEventEvent::EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostRunEvent(QObject* target, RunEvent event) {
    QCoreApplication::postEvent(target, new CRunEventEvent(event));
}

}  // namespace kuren
