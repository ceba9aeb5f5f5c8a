#pragma once

#include "engine/run/run_events.h"

namespace kuren {

// Delivers a run event to one target (a window, a panel, or a test recorder) without waiting
// for it to be handled. Implementations must be callable from any thread; callers never hold
// a lock of theirs while posting.
class Poster {
  public:
    virtual ~Poster() = default;
    virtual void Post(RunEvent event) = 0;
};

// Swallows every event, for workers that have no panel to tell.
class NullPoster final : public Poster {
  public:
    void Post(RunEvent) override {}
};

}  // namespace kuren
