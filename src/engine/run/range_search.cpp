#include "engine/run/range_search.h"

#include <algorithm>

namespace kuren {

namespace {

// Walks from `found` (known to exist) towards `limit` (inclusive) by steps of 1, 2, 4, ...
// then halves the gap to the first missing number. Returns the outermost existing number, or
// nothing when a check stopped (then `stoppedAt` is set).
bool WalkOut(int64_t found, int64_t limit, int direction, INumberCheck& check, int64_t& outermost,
             int64_t& stoppedAt) {
    int64_t missing = -1;
    bool sawMissing = false;
    for (int64_t step = 1; found != limit; step *= 2) {
        const int64_t n =
            direction > 0 ? std::min(found + step, limit) : std::max(found - step, limit);
        const NumberAnswer answer = check.Check(n);
        if (answer == NumberAnswer::Stop) {
            stoppedAt = n;
            return false;
        }
        if (answer == NumberAnswer::Missing) {
            missing = n;
            sawMissing = true;
            break;
        }
        found = n;
    }
    // The answer lies between found (exists) and missing: halve until they touch.
    while (sawMissing && (missing - found) * direction > 1) {
        const int64_t middle = found + (missing - found) / 2;
        const NumberAnswer answer = check.Check(middle);
        if (answer == NumberAnswer::Stop) {
            stoppedAt = middle;
            return false;
        }
        if (answer == NumberAnswer::Exists) {
            found = middle;
        } else {
            missing = middle;
        }
    }
    outermost = found;
    return true;
}

}  // namespace

RangeSearchResult SearchRange(int64_t start, INumberCheck& check) {
    RangeSearchResult result;
    start = std::max<int64_t>(start, 0);
    switch (check.Check(start)) {
        case NumberAnswer::Stop:
            result.stoppedAt = start;
            return result;
        case NumberAnswer::Missing:
            result.end = RangeSearchEnd::StartMissing;
            return result;
        case NumberAnswer::Exists:
            break;
    }
    if (!WalkOut(start, start + kMaxRangeSearchWidth, 1, check, result.last, result.stoppedAt)) {
        return result;
    }
    // 001 need not be the first: the rest of the width is looked for below the start.
    const int64_t floor = std::max<int64_t>(0, result.last - kMaxRangeSearchWidth);
    if (!WalkOut(start, floor, -1, check, result.first, result.stoppedAt)) {
        return result;
    }
    result.end = RangeSearchEnd::Found;
    return result;
}

}  // namespace kuren
