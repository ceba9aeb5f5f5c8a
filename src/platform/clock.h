#pragma once

#include <cstdint>

namespace kuren {

// The current time as whole seconds since 1970 and the millisecond part (0-999). Unique
// temporary names are the two numbers written in decimal one after the other.
struct ClockSample {
    int64_t seconds = 0;
    int milliseconds = 0;
};

ClockSample SampleClock();

// Milliseconds of a steady clock, for time-outs and throttles (never goes backwards).
int64_t SteadyMilliseconds();

}  // namespace kuren
