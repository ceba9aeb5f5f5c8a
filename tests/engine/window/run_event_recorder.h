#pragma once

#include <QEvent>
#include <QObject>

#include <algorithm>
#include <vector>

#include "engine/window/run_event_post.h"

namespace kuren::test {

// Stands in for the main window: records the run events posted to it.
class RunEventRecorder final : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() == CRunEventEvent::EventType()) {
            ids.push_back(static_cast<CRunEventEvent*>(event)->Event());
            return true;
        }
        return QObject::event(event);
    }
    int Count(RunEvent event) const {
        return static_cast<int>(std::count(ids.begin(), ids.end(), event));
    }
    std::vector<RunEvent> ids;
};

}  // namespace kuren::test
