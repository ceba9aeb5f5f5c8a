/*
 * Runs a range probe on a worker thread and passes its progress and its result back to the window
 * thread as queued calls on receiver_. A generation counter ties each queued call to the Start
 * that made it. Cancel and each ended probe bump the counter, so calls still queued from an
 * earlier probe are dropped. Start first cancels and joins any earlier probe, so at most one
 * thread runs at a time.
 */
#include "mainwindow/range_prober.h"

#include <QMetaObject>

#include <utility>

namespace kuren {

CRangeProber::CRangeProber(const CAppSettings& settings, RangeProbeOptions options)
    : settings_(settings), options_(std::move(options)) {}

CRangeProber::~CRangeProber() {
    Cancel();
}

void CRangeProber::Start(const RangeProbePattern& pattern, Progress progress, Finished finished) {
    // Joins any running thread before probe_ is replaced, so the thread never works on a freed
    // probe.
    Cancel();
    probe_ = std::make_unique<CRangeProbe>(settings_, options_);
    // A copy: the wrappers compare this snapshot with the counter when they finally run.
    const int generation = generation_;
    // Both wrappers run on the window thread, where generation_ lives.
    auto shownProgress = [this, generation, progress = std::move(progress)](int requests) {
        if (generation == generation_ && progress) {
            progress(requests);
        }
    };
    auto shownEnd = [this, generation,
                     finished = std::move(finished)](const RangeProbeResult& result) {
        if (generation != generation_) {
            return;
        }
        // The thread has posted its last call: it is ending, if it has not ended.
        if (thread_.joinable()) {
            thread_.join();
        }
        // Marks this probe as over, so any call of it still in the queue is dropped.
        ++generation_;
        if (finished) {
            finished(result);
        }
    };
    // The thread holds a raw pointer to the probe; probe_ is only replaced by the next Start,
    // after Cancel has joined this thread.
    thread_ = std::thread([this, probe = probe_.get(), pattern, shownProgress, shownEnd] {
        const RangeProbeResult result = probe->Run(pattern, [this, shownProgress](int requests) {
            QMetaObject::invokeMethod(
                &receiver_, [shownProgress, requests] { shownProgress(requests); },
                Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            &receiver_, [shownEnd, result] { shownEnd(result); }, Qt::QueuedConnection);
    });
}

void CRangeProber::Cancel() {
    // Bumping first means a result the thread has already queued is dropped when it arrives, so
    // `finished` is not called for a cancelled probe.
    ++generation_;
    if (probe_) {
        probe_->Cancel();
    }
    if (thread_.joinable()) {
        // Blocks until the probe's Run returns.
        thread_.join();
    }
}

std::unique_ptr<IRangeProber> MakeRangeProber(const CAppSettings& settings) {
    RangeProbeOptions options;
    // The wait between requests comes from ProbeWaitMilliseconds.
    options.waitMilliseconds = ProbeWaitMilliseconds(settings);
    return std::make_unique<CRangeProber>(settings, options);
}

}  // namespace kuren
