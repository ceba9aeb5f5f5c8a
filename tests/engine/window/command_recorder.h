#pragma once

#include <QEvent>
#include <QObject>

#include <vector>

#include "engine/window/command_event.h"

namespace kuren::test {

// Stands in for the main window: records the commands posted to it.
class CommandRecorder final : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() == CCommandEvent::EventType()) {
            ids.push_back(static_cast<CCommandEvent*>(event)->Id());
            return true;
        }
        return QObject::event(event);
    }
    int Count(int id) const {
        int count = 0;
        for (int seen : ids) {
            count += seen == id ? 1 : 0;
        }
        return count;
    }
    std::vector<int> ids;
};

}  // namespace kuren::test
