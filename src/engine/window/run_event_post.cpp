/*
 * Registers one custom Qt event type once, and posts each run event, wrapped in it, to a target.
 */
#include "engine/window/run_event_post.h"

#include <QCoreApplication>

namespace kuren {

QEvent::Type CRunEventEvent::EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostRunEvent(QObject* target, RunEvent event) {
    QCoreApplication::postEvent(target, new CRunEventEvent(event));
}

}  // namespace kuren
