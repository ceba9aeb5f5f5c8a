#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/translatable.h"

namespace kuren {

// The panel's figures: a size or time not known, the bytes with the speed, the expected size.
inline constexpr const char kUnknownFigure[] = KUREN_TRANSLATE_NOOP("kuren", "不明");
inline constexpr const char kReceivedSpeedFormat[] =
    KUREN_TRANSLATE_NOOP("kuren", "%.2fK (%.2fK/秒)");
inline constexpr const char kTotalSizeFormat[] = KUREN_TRANSLATE_NOOP("kuren", "%.2fKﾊﾞｲﾄ");

// The figures of one panel refresh, read from the worker's progress.
struct ProgressSnapshot {
    int64_t expectedTotal = -1;  // existing size + Content-Length; -1 without Content-Length
    int64_t received = 0;        // bytes in the file
    int64_t responseLength = -1;
    int64_t responseReceived = 0;
    double elapsed = 0;  // seconds since the body started
};

// Progress of the current URL. Written by the worker only; the panel reads the shared figures
// from another thread, so those are atomics (relaxed: neighbouring chunks may mix, the next
// refresh corrects them).
struct TransferProgress {
    std::atomic<double> elapsed{0};
    std::atomic<int64_t> expectedTotal{-1};
    std::atomic<int64_t> received{0};
    std::atomic<int64_t> responseLength{-1};
    std::atomic<int64_t> responseReceived{0};
    // Worker-only bookkeeping.
    int64_t startSeconds = 0;
    int startMilliseconds = 0;
    double previousElapsed = 0;
    double chunkInterval = 0;
    int postCounter = 1;
    int postEvery = 2;

    ProgressSnapshot Snapshot() const;
};

// What a progress panel shows.
struct PanelFigures {
    std::string statusLine;
    std::string percentText;
    std::string timeText;
    std::string bytesLine;
    std::string receivedText;
    std::string totalText;
    double barPosition = 0;  // 0 to 10000
    // The total is unknown: the bar shows that bytes arrive rather than how far along they are.
    bool busyBar = false;
};

// Start of a new URL: clears every figure, so nothing of the previous file stays on show; the
// status line stays until the next one.
void ResetFigures(PanelFigures& figures);

// Recomputes the figures from the progress of the current response.
void ComputeFigures(PanelFigures& figures, const ProgressSnapshot& progress);

}  // namespace kuren
