#pragma once

#include <functional>

#include "engine/run/range_probe.h"

namespace kuren {

// The range probe as the URL creation dialog sees it. The main window hands one in, so that
// the dialog starts no network work of its own.
class IRangeProber {
  public:
    using Progress = std::function<void(int requests)>;
    using Finished = std::function<void(const RangeProbeResult& result)>;

    virtual ~IRangeProber() = default;
    // Probes off the window thread. progress (once per request) and finished (once) are called
    // on the window thread. A probe still running is cancelled first.
    virtual void Start(const RangeProbePattern& pattern, Progress progress, Finished finished) = 0;
    // Ends a running probe; no callback of it is called after this returns.
    virtual void Cancel() = 0;
};

}  // namespace kuren
