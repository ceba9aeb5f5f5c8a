#pragma once

namespace kuren {

// What the threads of a run tell each other. The payload of each (a started row, a finished
// result, a status line, a message) waits in the run's queues, taken under their lock; the event
// only says that there is something to take, so posting never allocates or blocks.
enum class RunEvent {
    WorkerStarted,  // worker -> run owner: a row was queued as started
    WorkerDone,     // worker -> run owner: a result was queued (or the worker ended)
    SyncFailed,     // journal -> run owner: a finished file did not reach the disk
    RunEnded,       // run owner -> main window: the last worker has ended
    MessageQueued,  // run owner -> main window: a run message was queued
    PanelProgress,  // worker -> its panel: refresh the figures
    PanelReset,     // worker -> its panel: clear the figures
    PanelClose,     // worker -> its panel: the worker has ended
    PanelStatus,    // worker -> its panel: show the next status line
};

}  // namespace kuren
