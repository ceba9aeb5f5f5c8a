#pragma once

namespace kuren {

// Delivers a command id to one target (a window, a panel, or a test recorder) without waiting
// for it to be handled. Implementations must be callable from any thread; callers never hold
// a lock of theirs while posting.
class Poster {
  public:
    virtual ~Poster() = default;
    virtual void Post(int commandId) = 0;
};

// Swallows every command, for workers that have no panel to tell.
class NullPoster final : public Poster {
  public:
    void Post(int) override {}
};

}  // namespace kuren
