#pragma once

#include <cstdint>

namespace kuren {

// What the URL of one number answered, as the range search sees it.
enum class NumberAnswer {
    Exists,
    Missing,
    Stop,  // neither: the search ends here
};

// Asks whether number n exists; the range search never needs a network, only this.
class INumberCheck {
  public:
    virtual NumberAnswer Check(int64_t number) = 0;

  protected:
    ~INumberCheck() = default;
};

// The search looks at most this many numbers past the start, and the range it finds is never
// wider: the widest range the URL generator takes.
inline constexpr int64_t kMaxRangeSearchWidth = 1000;

enum class RangeSearchEnd {
    Found,         // first and last hold the range
    StartMissing,  // the start number itself does not exist
    Stopped,       // a check answered Stop; stoppedAt names its number
};

struct RangeSearchResult {
    RangeSearchEnd end = RangeSearchEnd::Stopped;
    int64_t first = 0;
    int64_t last = 0;
    int64_t stoppedAt = -1;
};

// Finds the run of existing numbers around start (>= 0), assuming it has no gaps: checks start,
// then steps up by 1, 2, 4, 8, ... until a number is missing and halves the gap between the last
// found and the first missing; then, from the start, the same downwards (never below 0). For a
// range of n numbers above the start that is at most 2·floor(log2 n) + 2 checks; the range is
// never wider than kMaxRangeSearchWidth.
RangeSearchResult SearchRange(int64_t start, INumberCheck& check);

}  // namespace kuren
