#pragma once

namespace kuren {

// Commands posted between the threads of a run; the numbers are fixed.
constexpr int ID_WORKER_DONE = 32900;     // worker -> download manager: a result was queued
constexpr int ID_WORKER_STARTED = 32912;  // worker -> download manager: a row was queued
constexpr int ID_DROP_ARRIVED = 32915;    // drop target -> main window
constexpr int ID_RUN_ENDED = 32920;       // download manager -> main window: last worker ended
constexpr int ID_SHOW_MESSAGE = 32921;    // download manager -> main window: run message queued
constexpr int ID_PANEL_PROGRESS = 32952;  // worker -> its panel: refresh the figures
constexpr int ID_PANEL_RESET = 32953;     // worker -> its panel: clear the figures
constexpr int ID_PANEL_CLOSE = 32954;     // worker -> its panel: the worker has ended
constexpr int ID_PANEL_STATUS = 32955;    // worker -> its panel: show the next status line
constexpr int ID_TAKE_HANDOVER = 32972;   // second start -> main window

}  // namespace kuren
