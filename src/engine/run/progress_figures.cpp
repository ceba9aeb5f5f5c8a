/*
 * Turns a worker's atomic progress counters into the text and bar position of a progress panel.
 * Snapshot copies the counters into a plain struct, ComputeFigures derives every figure from that
 * copy alone, and ResetFigures blanks them between URLs.
 */
#include "engine/run/progress_figures.h"

#include "engine/transfer_text.h"

namespace kuren {

ProgressSnapshot TransferProgress::Snapshot() const {
    ProgressSnapshot s;
    // Each load is relaxed and separate, so the copy may mix figures from neighbouring chunks;
    // nothing below needs them to agree.
    s.expectedTotal = expectedTotal.load(std::memory_order_relaxed);
    s.received = received.load(std::memory_order_relaxed);
    s.responseLength = responseLength.load(std::memory_order_relaxed);
    s.responseReceived = responseReceived.load(std::memory_order_relaxed);
    s.elapsed = elapsed.load(std::memory_order_relaxed);
    return s;
}

void ResetFigures(PanelFigures& figures) {
    figures.bytesLine.clear();
    figures.receivedText.clear();
    figures.percentText.clear();
    figures.totalText.clear();
    figures.timeText.clear();
    figures.barPosition = 0;
    figures.busyBar = false;
}

void ComputeFigures(PanelFigures& f, const ProgressSnapshot& p) {
    const int64_t e = p.expectedTotal;
    const int64_t r = p.received;
    // With no positive expected total, the bar stays full and busy, and only the raw byte count is
    // known.
    f.busyBar = e <= 0;
    if (e <= 0) {
        f.barPosition = 10000;
        f.receivedText = FormatText("%lld", static_cast<long long>(r));
        f.totalText = kUnknownFigure;
        f.percentText = kUnknownFigure;
        f.timeText = kUnknownFigure;
    } else {
        // Scaled to 0..10000 over the whole file: an expected 4000 bytes with 1000 received gives
        // 2500.
        f.barPosition = 10000.0 / static_cast<double>(e) * static_cast<double>(r);
        // A server that sends more than it announced must not push the bar past its end.
        if (f.barPosition > 10000) {
            f.barPosition = 10000;
        } else if (f.barPosition < 0) {
            f.barPosition = 0;
        }
        const double rK = static_cast<double>(r) * 0.001;
        const double eK = static_cast<double>(e) * 0.001;
        const double percent = rK / eK * 100;
        const double rrK = static_cast<double>(p.responseReceived) * 0.001;
        const double rlK = static_cast<double>(p.responseLength) * 0.001;
        const double t = p.elapsed;
        // Time and speed count this response only; without a length of its own (a resumed
        // file that is already whole) there is nothing to estimate.
        if (rlK > 0 && rrK > 0 && rrK / rlK * 100 >= 1) {
            // The estimate waits until at least 1% of this response is in. With a 1000000-byte
            // response, 250000 received in 10 s: total 1000/250*10 = 40 s, remaining 40 - 10 + 1 =
            // 31, shown as 0:00:31, at 250/10 = 25 K/s.
            const int64_t total = static_cast<int64_t>(rlK / rrK * t);
            int64_t remaining = total - static_cast<int64_t>(t) + 1;
            if (remaining < 0) {
                remaining = 0;
            }
            const double speed = t == 0 ? 0 : rrK / t;
            f.receivedText = FormatText(kReceivedSpeedFormat, rK, speed);
            f.timeText = FormatText("%d:%02d:%02d", static_cast<int>(remaining / 3600),
                                    static_cast<int>(remaining % 3600 / 60),
                                    static_cast<int>(remaining % 60));
        } else {
            // Too little of this response to estimate: only its own kilobytes are shown, and the
            // time stays blank.
            f.receivedText = FormatText("%.2fK", rrK);
            f.timeText.clear();
        }
        f.totalText = FormatText(kTotalSizeFormat, eK);
        f.percentText = FormatText("%.0f%%", percent);
    }
    f.bytesLine = f.receivedText + " / " + f.totalText;
}

}  // namespace kuren
